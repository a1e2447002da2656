// SPDX-License-Identifier: GPL-3.0-or-later
#include "hwtest/BoardAsk.h"

#include <cstdio>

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

}  // namespace

std::optional<std::string> askBoardLine(SerialDevice& port, Clock& clock,
                                        const std::string& frame) {
    [[maybe_unused]] const bool sent =
        port.write(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    for (;;) {
        std::optional<std::string> line = readLine(port, clock);
        if (!line || (line->size() >= 2 && (*line)[0] == '#' && (*line)[1] == frame[1])) {
            return line;
        }
    }
}

BoardSupplyReport askBoardSupplies(SerialDevice& port, Clock& clock) {
    BoardSupplyReport report;
    if (const std::optional<std::string> has = askBoardLine(port, clock, "#H\r");
        has && has->size() > 2 && (*has)[2] != '?') {
        report.vppModes = has->substr(2);
    }
    if (const std::optional<std::string> measured = askBoardLine(port, clock, "#M\r")) {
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
