// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chip operations' items in blocks, for a serial board that has said
// who it is: the board runs each block's line work and the chip's waits and
// returns every word it read back; the operations still compare each one.

#include <cstdint>
#include <functional>

#include "chip/State.h"

namespace burnet {

// Whether the link offers blocks: the serial link, open, to a board that has
// said who it is, with its frames allowed.
bool blocksOffered(const State& s);

// Reads count items at the address counter with readCommand (4 or 5); take
// gets each with its index. False after a failure (its box shown).
bool readInBlocks(State& s, uint8_t readCommand, uint32_t count,
                  const std::function<void(uint32_t index, uint16_t word)>& take);

// Programs count words ('C', Load Data 2 / Read Data 4) or data cells ('D',
// 3 / 5) at the counter, each followed by the wait after Begin Programming
// (8); readBack gets each word the board read back, false from it stops
// (a verify error). False after a failure or a stop.
bool programInBlocks(State& s, char letter, uint32_t waitMs, uint32_t count,
                     const std::function<uint16_t(uint32_t index)>& wordAt,
                     const std::function<bool(uint32_t index, uint16_t read)>& readBack);

}  // namespace burnet
