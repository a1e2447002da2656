// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user interface of the command-line tool on a terminal or in a script.
// Status texts become lines on standard error (one per new text), or, while
// a stage runs on a terminal, the label of a progress bar. Message boxes
// become lines ("Burnet Error: ..."); questions are asked as y/n on a
// terminal and refused without one. The main window's selections are plain
// fields set from the command line.

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/WindowlessUi.h"

namespace burnet::cli {

struct TerminalStreams {
    std::FILE* in = stdin;
    std::FILE* err = stderr;
    bool inIsTerminal = false;   // questions can be asked
    bool errIsTerminal = false;  // a progress bar can be drawn
};

// A box's text on one line: line breaks become single spaces, the end trimmed.
std::string boxTextOnOneLine(const std::string& text);

class TerminalUi final : public WindowlessUi {
public:
    TerminalUi(TerminalStreams streams, bool quiet, bool assumeYes);

    void showStatus(const char* text) override;
    void setProgress(uint16_t range, int32_t position) override;
    void showProgressBar(bool visible) override;
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                         bool owned) override;
    // Answers as a cancelled chooser: the command's files are its arguments.
    std::string chooseFile(const std::string& path, bool save) override;

    // A line of the tool's own, "burnet-cli: ..." (errors are printed even
    // when quiet).
    void error(const std::string& text);
    void note(const std::string& text);

    // Whether a question was refused because nobody could answer it.
    bool refusedQuestion() const { return refused_; }
    // Whether the user answered a question with no.
    bool declinedQuestion() const { return declined_; }

    // Boxes with one OK button wait for Enter on a terminal (the hardware
    // aids: each state stays until the user has measured it).
    bool waitOnNotices = false;

private:
    void endBarLine();
    void drawBar();
    void printLine(const std::string& line);
    bool askYesNo(const std::string& prompt);

    TerminalStreams io_;
    bool quiet_;
    bool assumeYes_;
    bool refused_ = false;
    bool declined_ = false;

    std::string lastLine_;
    bool barVisible_ = false;
    bool barDrawn_ = false;
    bool barDone_ = false;
    std::string stage_;
    uint16_t range_ = 100;
    int32_t position_ = 0;
    std::chrono::steady_clock::time_point stageStart_;
};

}  // namespace burnet::cli
