// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/TerminalUi.h"

#include <algorithm>
#include <cctype>

#include "hwtest/PackageWiring.h"
#include "platform/StopSignals.h"

namespace burnet::cli {

namespace {

constexpr size_t kBarWidth = 30;
constexpr size_t kLabelWidth = 34;
constexpr char kToolName[] = "burnet-cli: ";

// A stop signal ends the wait for an answer as the end of the input does
// (the read it interrupts comes back without a byte).
std::string readAnswerLine(std::FILE* in, bool& ended) {
    std::string line;
    for (;;) {
        const int c = stopSignal() != 0 ? EOF : std::fgetc(in);
        if (c == EOF) {
            ended = line.empty() || stopSignal() != 0;
            return line;
        }
        if (c == '\n') {
            return line;
        }
        if (line.size() < 64) {
            line.push_back(static_cast<char>(c));
        }
    }
}

std::string trimmedLower(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

}  // namespace

std::string boxTextOnOneLine(const std::string& text) {
    std::string out;
    bool pendingSpace = false;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace && out.back() != ' ') {
            out.push_back(' ');
        }
        pendingSpace = false;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

TerminalUi::TerminalUi(TerminalStreams streams, bool quiet, bool assumeYes)
    : io_(streams), quiet_(quiet), assumeYes_(assumeYes) {}

void TerminalUi::printLine(const std::string& line) {
    endBarLine();
    std::fprintf(io_.err, "%s\n", line.c_str());
    std::fflush(io_.err);
}

void TerminalUi::error(const std::string& text) {
    printLine(kToolName + text);
}

void TerminalUi::note(const std::string& text) {
    if (!quiet_) {
        printLine(kToolName + text);
    }
}

void TerminalUi::endBarLine() {
    if (barDrawn_) {
        std::fputc('\n', io_.err);
        barDrawn_ = false;
    }
}

void TerminalUi::drawBar() {
    const int32_t range = std::max<int32_t>(range_, 1);
    const int32_t position = std::clamp<int32_t>(position_, 0, range);
    const size_t filled = static_cast<size_t>(position) * kBarWidth / static_cast<size_t>(range);
    const int percent = static_cast<int>(position * 100 / range);
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - stageStart_)
                             .count();
    std::string label = stage_.substr(0, kLabelWidth);
    label.resize(kLabelWidth, ' ');
    std::fprintf(io_.err, "\r%s [%s%s] %3d%% %3llds", label.c_str(),
                 std::string(filled, '#').c_str(), std::string(kBarWidth - filled, '-').c_str(),
                 percent, static_cast<long long>(elapsed));
    std::fflush(io_.err);
    barDrawn_ = true;
}

void TerminalUi::showStatus(const char* text) {
    if (quiet_) {
        return;
    }
    const std::string line = text;
    if (barVisible_ && io_.errIsTerminal && !barDone_) {
        if (stage_.empty()) {
            stage_ = line;
            lastLine_ = line;
            drawBar();
            return;
        }
        // The operation's closing text: the stage is through.
        stage_ = line;
        position_ = range_;
        drawBar();
        endBarLine();
        barDone_ = true;
        lastLine_ = line;
        return;
    }
    if (line == lastLine_) {
        return;  // a stage's end republishes the text just shown
    }
    lastLine_ = line;
    printLine(line);
}

void TerminalUi::setProgress(uint16_t range, int32_t position) {
    range_ = range;
    position_ = position;
    if (barVisible_ && io_.errIsTerminal && !quiet_ && !barDone_ && !stage_.empty()) {
        drawBar();
    }
}

void TerminalUi::showProgressBar(bool visible) {
    if (visible == barVisible_) {
        return;
    }
    barVisible_ = visible;
    if (visible) {
        stage_.clear();
        barDone_ = false;
        stageStart_ = std::chrono::steady_clock::now();
    } else {
        endBarLine();
    }
}

bool TerminalUi::askYesNo(const std::string& prompt) {
    endBarLine();
    std::fprintf(io_.err, "%s [y/n] ", prompt.c_str());
    std::fflush(io_.err);
    for (;;) {
        bool ended = false;
        const std::string answer = trimmedLower(readAnswerLine(io_.in, ended));
        if (ended) {
            std::fputc('\n', io_.err);
            refused_ = true;
            return false;
        }
        if (answer == "y" || answer == "yes") {
            return true;
        }
        if (answer == "n" || answer == "no") {
            declined_ = true;
            return false;
        }
        std::fprintf(io_.err, "Please answer y or n: ");
        std::fflush(io_.err);
    }
}

BoxAnswer TerminalUi::messageBox(const std::string& text, const std::string& title, BoxStyle style,
                                 bool) {
    // A picture keeps its lines; any other text goes on one line.
    const bool drawn = text.find(kChipOutlineMark) != std::string::npos;
    const std::string line = drawn ? title + ":\n" + text.substr(0, text.find_last_not_of('\n') + 1)
                                   : title + ": " + boxTextOnOneLine(text);
    switch (style) {
        case BoxStyle::Error:
        case BoxStyle::Information:
            printLine(line);
            if (waitOnNotices && io_.inIsTerminal && stopSignal() == 0) {
                std::fprintf(io_.err, "  (Enter to go on) ");
                std::fflush(io_.err);
                bool ended = false;
                readAnswerLine(io_.in, ended);
            }
            return BoxAnswer::Ok;
        case BoxStyle::OkCancelQuestion:
            if (assumeYes_) {
                if (!quiet_) {
                    printLine(line + " yes (--yes)");
                }
                return BoxAnswer::Ok;
            }
            if (!io_.inIsTerminal) {
                refused_ = true;
                return BoxAnswer::Cancel;
            }
            return askYesNo(line) ? BoxAnswer::Ok : BoxAnswer::Cancel;
        case BoxStyle::YesNoQuestion:
            // The wizard's questions ask about the hardware: --yes cannot answer them.
            if (!io_.inIsTerminal) {
                refused_ = true;
                return BoxAnswer::No;
            }
            return askYesNo(line) ? BoxAnswer::Yes : BoxAnswer::No;
    }
    return BoxAnswer::Cancel;
}

std::string TerminalUi::chooseFile(const std::string& path, bool) {
    return path;
}

}  // namespace burnet::cli
