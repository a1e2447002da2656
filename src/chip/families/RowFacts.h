// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a chip of the row family programs its memories: a row of program
// words is loaded into the chip's write latches (the low bits of the
// address counter pick the latch) and written by one cycle, which the chip
// either times itself (Begin Erase/Programming, 8) or the programmer times
// between Begin Programming Only (24) and End Programming (23 or 10). Where
// the write cycle does not erase first, a Begin Erase takes an erase row of
// its own. The numbers are the chip's, from its chip file, each with its
// source.

#include <cstdint>

namespace burnet {

// One kind of cycle: the command that starts it, the command that ends it
// when the programmer times it, and the waits.
struct RowCycle {
    uint8_t begin = 0;    // 8 or 24; 0: the chip has no such cycle
    uint8_t end = 0;      // End Programming (23, 10); 0: the chip times the cycle itself
    uint16_t waitMs = 0;  // what the programmer waits after begin (before end)
    uint16_t minMs = 0;   // an externally timed cycle's least time, by the document
    uint16_t maxMs = 0;   // its most; 0: the document gives none
    bool erases = false;  // it erases what it writes first (else a word ends as old AND new)
    const char* source = "";

    bool any() const { return begin != 0; }
    bool external() const { return end != 0; }
};

struct RowFacts {
    uint16_t words = 0;       // write latches; 0: the chip writes a word at a time
    uint16_t eraseWords = 0;  // a Begin Erase takes this many words; 0: no Begin Erase
    // What the Write programs an erased chip with: a row of program or
    // configuration memory, and a data cell.
    RowCycle write;
    RowCycle cell;
    // A row or cell written over what it holds, erased first by the same
    // cycle (Begin Erase/Programming on the 16F87xA); none: erase it
    // (erase) and write it again (write, cell).
    RowCycle rewrite;
    RowCycle erase;  // Begin Erase of an erase row or a data cell
    // The ID words and configuration words go one word a cycle, the word at
    // the counter, and the write latches keep them after (the 16F88x).
    bool configWordsSingly = false;
    // A bulk erase the programmer ends (Begin Erase after 9 or 11): its
    // least time; 0 where the chip times its bulk erases.
    uint16_t bulkMinMs = 0;
    // Bulk Erase Program Memory and Bulk Erase Data Memory time themselves,
    // no Begin after them, and the program erase takes the configuration
    // words too, protected or not (the 16F88x, as the DS41204 chips).
    bool bulkSelfTimed = false;
    const char* source = "";

    bool any() const { return words != 0; }
    // The first word of the row that holds address.
    uint32_t rowStart(uint32_t address) const { return address - address % words; }
};

}  // namespace burnet
