// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The firmware's own pin sequence, taken from the board in simavr: a
// programming-mode entry, a command, a data word, a read and the exit, each
// line change with its time.

#include <cstdint>
#include <vector>

#include "firmware/rig/SimavrBoard.h"

namespace burnet::board {

struct PinSequence {
    std::vector<rig::BoardLineState> states;  // the first holds from startNs on
    uint64_t startNs = 0;
    uint64_t endNs = 0;
    uint64_t afterDataWordNs = 0;  // the data word's frame done
};

// Runs the firmware on an emulated 16F84 and records the sequence.
PinSequence recordFirmwareSequence();

// The sequence as a firmware without its dead time would drive it: each
// MCLR stage comes on in the same port write that turns the other off.
PinSequence withoutDeadTime(const PinSequence& sequence);

// A firmware caught with both MCLR stages on after the data word, until its
// watchdog resets the ATmega (every pin an input) holdMs later.
PinSequence hungWithBothStagesOn(const PinSequence& sequence, uint32_t holdMs);

}  // namespace burnet::board
