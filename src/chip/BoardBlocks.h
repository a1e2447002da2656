// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chip operations' items in blocks, for a serial board that has said
// who it is: the board runs each block's line work and the chip's waits and
// returns every word it read back; the operations still compare each one.

#include <cstdint>
#include <functional>

#include "link/LinkState.h"

namespace burnet {

// Whether the link offers blocks: the serial link, open, to a board that has
// said who it is, with its frames allowed.
bool blocksOffered(const LinkState& s);

// Reads count items at the address counter with readCommand (4 or 5); take
// gets each with its index. False after a failure (its box shown).
bool readInBlocks(LinkState& s, uint8_t readCommand, uint32_t count,
                  const std::function<void(uint32_t index, uint16_t word)>& take);

// A row's cycle as the board's row frame carries it: the row's words are
// loaded with Increment Address between them, then beginCommand (8 or 24),
// beginWaitUs, endCommand (0 for none, 10, 14 or 23) and endWaitUs; the
// row's last word is read back and the counter moves past it.
struct RowFrameCycle {
    uint8_t loadCommand = 2;  // 2 program memory, 3 data memory
    uint32_t rowWords = 1;    // 1 to 64
    uint8_t beginCommand = 8;
    uint8_t endCommand = 0;
    uint32_t beginWaitUs = 0;  // each wait at most 65535 us
    uint32_t endWaitUs = 0;
};

// Whether the link offers the row frames for the cycle: blocksOffered and a
// board of the row protocol. A board of the checked protocol before it is
// noted once a session (its firmware is to be flashed again): its chip work
// goes by the serial link's own frames.
bool rowBlocksOffered(LinkState& s, const RowFrameCycle& cycle);

// Programs rows whole rows at the counter, row r's word w being
// wordAt(r * rowWords + w); readBack gets each row's last word as the
// board read it, false from it stops (a verify error). False after a
// failure or a stop.
bool programRowsInBlocks(LinkState& s, const RowFrameCycle& cycle, uint32_t rows,
                         const std::function<uint16_t(uint32_t index)>& wordAt,
                         const std::function<bool(uint32_t row, uint16_t lastWord)>& readBack);

// Programs count words ('C', Load Data 2 / Read Data 4) or data cells ('D',
// 3 / 5) at the counter, each followed by the wait after Begin Programming
// (8); readBack gets each word the board read back, false from it stops
// (a verify error). False after a failure or a stop.
bool programInBlocks(LinkState& s, char letter, uint32_t waitMs, uint32_t count,
                     const std::function<uint16_t(uint32_t index)>& wordAt,
                     const std::function<bool(uint32_t index, uint16_t read)>& readBack);

}  // namespace burnet
