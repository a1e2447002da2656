// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One question to the programmer board outside a chip operation: one of its
// frames sent, its answer read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"

namespace burnet {

// How long the board's answer may take.
inline constexpr uint32_t kBoardAnswerMs = 3000;

// Sends the frame of the letter and payload and returns the board's answer
// without its LF CR: for a board of the checked protocol the first line of
// the frame's letter and number whose check holds, without number and check;
// for a board of protocol 1 (checked false, plain frames) the first line of
// the letter. The other lines (announcements, replies to earlier frames) are
// passed over. Nothing when no such line comes within kBoardAnswerMs of the
// last byte, or the line goes.
std::optional<std::string> askBoardLine(SerialDevice& port, Clock& clock, char letter,
                                        const std::vector<uint8_t>& payload, bool checked = true);

// The Nano's 5V pin when the USB port gives 4.75 V, at the circuit's worst
// corner: the least the board's firmware enters programming mode with.
inline constexpr int kUsbPinMinMv = 4406;

// What the board says it has and measures: its VPP modes ("13V 9V LVP";
// empty from a firmware that does not know the question) and the USB
// voltage in mV (-1 when it does not say).
struct BoardSupplyReport {
    std::string vppModes;
    int usbMv = -1;
};
BoardSupplyReport askBoardSupplies(SerialDevice& port, Clock& clock, bool checked = true);

}  // namespace burnet
