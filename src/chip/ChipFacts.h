// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each chip needs when it is programmed, every figure with where it
// comes from: the form of the facts the chip files give (the shipped ones in
// resources/chips, read by chip/chipfile). The chip operations, the fast
// Write and the emulated chip all take their waits from here.

#include <stdint.h>

namespace burnet {

// A wait in milliseconds and where the figure comes from. 0 ms: the chip has
// no such cycle.
struct SourcedMs {
    uint16_t ms;
    const char* source;
};

// A voltage range in millivolts and where it comes from.
struct SourcedRange {
    uint16_t minMv;
    uint16_t maxMv;
    const char* source;
};

// One step of an erase: a programming command, the data word it takes
// (kNoData when it takes none) and whether the erase wait follows it.
struct EraseStep {
    uint8_t command;
    uint16_t data;
    bool waitAfter;
};

constexpr uint16_t kNoData = 0xFFFF;

// A run of steps, from the address counter where the sequence says.
struct EraseSequence {
    const EraseStep* steps;
    uint8_t count;
    const char* source;
};

struct ChipFacts {
    const char* chip;  // "PIC16F84A"
    SourcedMs
        wordCycle;  // after Begin Erase/Programming (8) on a program, ID or configuration word
    SourcedMs cellCycle;    // after Begin Erase/Programming (8) on a data cell
    SourcedMs programOnly;  // after Begin Programming Only (24); 0: the chip has no command 24
    SourcedMs eraseCycle;   // after each Begin Programming of an erase sequence, and after its
                            // closing 1, 7
    // Load Configuration, 7 x Increment Address to 0x2007, 1, 7, 8, wait, 1,
    // 7, wait: clears program memory and the configuration word even on a
    // protected chip, and the data memory only on a protected one; then Load
    // Data for Data Memory 0x3FFF, 1, 7, 8, wait, 1, 7, wait for the data
    // memory of an unprotected chip.
    EraseSequence chipErase;
    // From counter value 0: Load Data for Program Memory 0x3FFF, Bulk Erase
    // Program Memory (9), 8, wait. Not on a code-protected chip.
    EraseSequence programErase;
    // Load Data for Data Memory 0x3FFF, Bulk Erase Data Memory (11), 8, wait.
    // Not on a code-protected 16F84A.
    EraseSequence dataErase;
    bool dataEraseBlockedWhenProtected;
    const char* dataEraseSource;
    uint16_t deviceId;      // at 0x2006, bits 5-13; 0: the chip has none
    uint16_t deviceIdMask;  // the bits of 0x2006 that name the chip; the rest is the revision
    const char* deviceIdSource;
    SourcedRange vpp;        // MCLR in programming mode
    SourcedRange vdd;        // supply while programming
    uint16_t vddEraseMinMv;  // the least supply a bulk or chip erase needs
    const char* vddEraseSource;
    // What most parts take for a word or cell, which the emulated chip
    // takes unless told to take the full cycle; 0: the chip takes its
    // cycle times.
    SourcedMs typicalCycle;
};

namespace chipfacts {

// The programming commands the erase sequences use.
constexpr uint8_t kLoadConfiguration = 0;
constexpr uint8_t kEraseSetup1 = 1;
constexpr uint8_t kLoadProgram = 2;
constexpr uint8_t kLoadData = 3;
constexpr uint8_t kIncrement = 6;
constexpr uint8_t kEraseSetup2 = 7;
constexpr uint8_t kBeginProgramming = 8;
constexpr uint8_t kBulkEraseProgram = 9;
constexpr uint8_t kBulkEraseData = 11;
constexpr uint8_t kBeginProgrammingOnly = 24;

}  // namespace chipfacts

// The 16F84's facts as the chip files give them, for whatever wants a
// chip's facts with no chip chosen; read at the program's start.
extern const ChipFacts& kF84Facts;

// The facts of the chip of that part name ("PIC16F84"); facts of no cycles
// and no sources when no chip file gives the part.
const ChipFacts& chipFactsNamed(const char* part);

// The longest command-8 wait of any chip: what a programmer that does not
// know the chip must allow.
constexpr uint16_t kLongestWordCycleMs = 20;

}  // namespace burnet
