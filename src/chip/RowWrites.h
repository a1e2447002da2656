// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rows programmed at the address counter whatever the link: in the board's
// row frames where it has them, otherwise by the primitives, one command
// and one word at a time, with the same line work and waits.

#include <cstdint>
#include <functional>

#include "chip/BoardBlocks.h"
#include "chip/State.h"

namespace burnet {

// Programs rows whole rows of cycle.rowWords words at the counter, row r's
// word w being wordAt(r * rowWords + w); readBack gets each row's last word
// as read back after its cycle (the counter then past it), false from it
// stops. False after a link failure, a stop or a false from readBack.
bool programRows(State& s, const RowCycle& cycle, uint32_t rows,
                 const std::function<uint16_t(uint32_t index)>& wordAt,
                 const std::function<bool(uint32_t row, uint16_t lastWord)>& readBack);

}  // namespace burnet
