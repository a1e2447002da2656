// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tightest line timing in an emulated chip's line log, set against the
// chip's minimums: set-up and hold of the bits the chip takes, clock high and
// low times, and the wait between a command and what follows it.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/EmulatedChip.h"

namespace burnet::rig {

struct LineTiming {
    static constexpr uint64_t kNone = UINT64_MAX;
    uint64_t setupNs = kNone;  // data settled before a falling edge that takes a bit
    uint64_t holdNs = kNone;   // data kept after it
    uint64_t clockHighNs = kNone;
    uint64_t clockLowNs = kNone;
    uint64_t commandToNextNs = kNone;  // last falling edge of a command to the next rising edge
    uint64_t commands = 0;
    uint64_t bitsTaken = 0;
};

LineTiming measureLineTiming(const std::vector<sim::LineChange>& log);

// One line per figure, each with the chip's minimum.
std::string describe(const LineTiming& timing);

}  // namespace burnet::rig
