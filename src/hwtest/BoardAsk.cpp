// SPDX-License-Identifier: GPL-3.0-or-later
#include "hwtest/BoardAsk.h"

#include <cstdio>

#include "link/BoardLines.h"

namespace burnet {

namespace {

// The next line from the board without its LF CR, or nothing within kBoardAnswerMs.
std::optional<std::string> readLine(SerialDevice& port, Clock& clock) {
    std::string line;
    const uint32_t start = clock.nowMs();
    while (clock.nowMs() - start < kBoardAnswerMs) {
        const std::optional<uint8_t> byte = port.readByte();
        if (!byte) {
            if (port.lineGone()) {
                return std::nullopt;
            }
            [[maybe_unused]] const bool readable = port.waitReadable(clock, start, kBoardAnswerMs);
            continue;
        }
        if (*byte == '\r' && !line.empty() && line.back() == '\n') {
            line.pop_back();
            return line;
        }
        line += static_cast<char>(*byte);
    }
    return std::nullopt;
}

// The plain frame of protocol 1: '#', the letter, the payload's digits, CR.
std::vector<uint8_t> plainFrame(char letter, const std::vector<uint8_t>& payload) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::vector<uint8_t> frame = {static_cast<uint8_t>(kBoardLead), static_cast<uint8_t>(letter)};
    for (const uint8_t byte : payload) {
        frame.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
        frame.push_back(static_cast<uint8_t>(kDigits[byte & 0xF]));
    }
    frame.push_back('\r');
    return frame;
}

}  // namespace

std::optional<std::string> askBoardLine(SerialDevice& port, Clock& clock, char letter,
                                        const std::vector<uint8_t>& payload, bool checked) {
    // Numbers counted from frame to frame, 00 left to the lines no frame asked for.
    static uint8_t lastNumber = 0;
    const uint8_t number = ++lastNumber == 0 ? ++lastNumber : lastNumber;
    const std::vector<uint8_t> frame =
        checked ? checkedFrame(letter, payload, number) : plainFrame(letter, payload);
    [[maybe_unused]] const bool sent = port.write(frame.data(), frame.size());
    for (;;) {
        const std::optional<std::string> line = readLine(port, clock);
        if (!line) {
            return line;
        }
        if (!checked) {
            if (line->size() >= 2 && (*line)[0] == kBoardLead && (*line)[1] == letter) {
                return line;
            }
            continue;
        }
        const std::optional<CheckedLine> answer = checkedLine(*line);
        if (answer && answer->number == number && answer->body.size() >= 2 &&
            answer->body[1] == letter) {
            return answer->body;
        }
    }
}

BoardSupplyReport askBoardSupplies(SerialDevice& port, Clock& clock, bool checked) {
    BoardSupplyReport report;
    if (const std::optional<std::string> has = askBoardLine(port, clock, 'H', {}, checked);
        has && has->size() > 2 && (*has)[2] != '?') {
        report.vppModes = has->substr(2);
    }
    if (const std::optional<std::string> measured = askBoardLine(port, clock, 'M', {}, checked)) {
        const size_t at = measured->find("USB ");
        int volts = 0;
        int hundredths = 0;
        if (at != std::string::npos &&
            std::sscanf(measured->c_str() + at, "USB %d.%d V", &volts, &hundredths) == 2) {
            report.usbMv = volts * 1000 + hundredths * 10;
        }
    }
    return report;
}

}  // namespace burnet
