// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A chip's factory calibration as read before an erase, and what the user
// said about it: the values a Write and an Erase put back.

#include <cstdint>
#include <string>

namespace burnet {

struct CalibrationValues {
    bool held = false;        // read from the chip since the last programming-mode entry
    int32_t osccal = -1;      // the last program word; -1: the chip has none
    int32_t configBits = -1;  // the configuration word's calibration bits (BG1:BG0)
    int32_t word = -1;        // the calibration word (0x2008)
    int32_t nextWord = -1;    // a second calibration word (0x800A), where the chip has one
};

struct CalibrationChoice {
    bool overwrite = false;  // a file's OSCCAL and BG bits go in over the chip's
    // Asked in a box (the desktop program) when a file names another OSCCAL
    // than the chip's; the command-line tool has --overwrite-calibration.
    bool ask = false;
    int32_t osccal = -1;  // the OSCCAL the user gives for a chip that lost its own
    std::string logPath;  // where every value read is appended; empty: nowhere
    std::string port;     // the port the log names
};

}  // namespace burnet
