// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Write's stages for a chip of the row family (chip/families/RowFacts.h):
// program memory a row of latches at a time, the data cells one cycle each,
// the ID words as one row and the configuration word on its own, each
// cycle as the chip file gives it; then read back from a new entry, since
// the address counter only moves on. On a chip the Write has not just
// erased, a row is erased before it is written (by the cycle that erases
// first, or by Begin Erase of its erase row).

#include <cstdint>
#include <functional>
#include <vector>

#include "chip/State.h"

namespace burnet {

struct RowCycle;
struct RowFacts;

// Begins a cycle, waits for it and, where the programmer times it, ends it.
void runRowCycle(State& s, const RowCycle& cycle);

// Loads the words first..first+count-1 (the counter on first, the start of
// a row) a row at a time and writes each row; erased: the chip holds all
// ones there, else each row is erased first. The counter ends on the last
// word (one past it where the programmer board's row frames wrote whole
// rows, each row's last word read back and compared). False when the link
// failed or a word did not read back.
bool programRows(State& s, const RowFacts& rows, uint32_t first, uint32_t count, bool erased,
                 const std::function<uint16_t(uint32_t)>& wordAt);

// The stages of the Write; erased: the chip erase ran just before.
void writeCodeByRows(State& s, uint32_t count, bool erased);
void writeDataByRows(State& s, bool erased);
void writeConfigByRows(State& s, bool erased);

// The chip's configuration words' addresses, in rising order (0x2007, and
// 0x2008 on the chips with two).
std::vector<uint32_t> configWordAddresses(const DeviceEntry& row);

}  // namespace burnet
