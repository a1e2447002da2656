// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// burnet-cli board flash [DEVICE] and board info [DEVICE]: the programmer
// board's firmware put on an Arduino Uno or Nano with avrdude, and the board
// asked who it is.

#include <optional>
#include <string>

#include "link/SerialLinkState.h"

namespace burnet::cli {

class CommandContext;

int runBoardCommand(CommandContext& c);

// The firmware HEX that board flash puts on the board: the installed one, or
// the one of this build tree when nothing is installed.
std::string installedFirmwareHex();
// The firmware version this burnet-cli comes with ("1.0").
const char* installedFirmwareVersion();

// Whether dotted version a is older than b ("1.0" < "1.10").
bool versionOlder(const std::string& a, const std::string& b);

// Asks the board on an open port who it is ("#I"), and takes its
// announcement when the opening has reset it; waits up to limitMs.
// announced, when given, tells whether the answer was the announcement of a
// board that had just started.
std::optional<BoardIdentity> askBoard(SerialDevice& port, Clock& clock, uint32_t limitMs,
                                      bool* announced = nullptr);

// The bootloaders board flash tries, fastest first.
struct BootloaderKind {
    const char* board;  // "Uno (optiboot)"
    unsigned baud;
};
inline constexpr BootloaderKind kBootloaderKinds[] = {
    {"Uno (optiboot)", 115200},
    {"old Nano (ATmegaBOOT)", 57600},
};

}  // namespace burnet::cli
