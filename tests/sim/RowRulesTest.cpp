// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chips of the row family (16F87xA by DS39589C, 16F818/819 by
// DS39603C) keep to their rules, each shown by a driver that breaks it: a
// word loaded but not written by a cycle of its own row stays unwritten, a
// row rewritten with only its changed word loaded loses the others, a
// cycle the chip times cut short spoils the row, a cycle the programmer
// ends sooner than the document's least time (or by another command)
// spoils it too, a protected chip gives up its memories to Chip Erase only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimRig.h"

namespace burnet::sim::test {
namespace {

constexpr uint8_t kBeginProgrammingOnly = 24;
constexpr uint8_t kEndProgramming = 23;
constexpr uint8_t kBulkEraseProgram = 9;
constexpr uint8_t kChipErase = 31;

ChipKind kindNamed(const char* name) {
    const int index = deviceIndexByShortName(name);
    EXPECT_GE(index, 0) << name;
    return static_cast<ChipKind>(index);
}

uint16_t wordAt(uint32_t address) {
    return static_cast<uint16_t>((0x1000 + address * 0x35) & 0x3FFF);
}

// Loads words at the counter and on, one Increment between them, and
// leaves the counter on the last.
void loadWords(SimRig& r, uint32_t from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) {
            r.increment();
        }
        sendCommand(r.s, kLoadProgram);
        sendDataWord(r.s, wordAt(from + i));
    }
}

// A cycle the programmer ends: Begin Programming Only, the wait, End.
void programOnly(SimRig& r, uint32_t waitMs) {
    sendCommand(r.s, kBeginProgrammingOnly);
    r.clock.sleepMs(waitMs);
    sendCommand(r.s, kEndProgramming);
}

void chipErase(SimRig& r) {
    r.loadConfiguration();
    sendCommand(r.s, kChipErase);
    r.clock.sleepMs(10);
}

bool sawViolation(const EmulatedChip& chip, const std::string& part) {
    for (const TimingViolation& v : chip.violations()) {
        if (v.what.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct RowChip {
    const char* name;
    uint32_t rowWords;
};

const RowChip kRowChips[] = {
    {"16F877A", 8}, {"16F873A", 8}, {"16F818", 4}, {"16F819", 4}, {"16F88", 4}};

TEST(RowRules, ARowLoadedWholeIsWrittenByOneCycleTheProgrammerEnds) {
    for (const RowChip& c : kRowChips) {
        SCOPED_TRACE(c.name);
        SimRig r(kindNamed(c.name));
        r.enter();
        loadWords(r, 0, c.rowWords);
        programOnly(r, 2);
        r.leave();
        for (uint32_t w = 0; w < c.rowWords; ++w) {
            EXPECT_EQ(r.chip.programWord(w), wordAt(w)) << w;
        }
        EXPECT_EQ(r.chip.programWord(c.rowWords), 0x3FFF);
        EXPECT_TRUE(r.chip.violations().empty());
    }
}

// The latches go by the counter's low bits: loads that a cycle of another
// row takes land in that row, and words loaded with no cycle are lost.
TEST(RowRules, AWordLoadedButNotInACompletedRowIsNotWritten) {
    SimRig r(kindNamed("16F877A"));
    r.enter();
    loadWords(r, 0, 8);
    r.increment();  // on to 0x0008 without a cycle
    programOnly(r, 2);
    loadWords(r, 0, 3);  // 0x0008-0x000A, left in the latches
    r.leave();
    EXPECT_EQ(r.chip.programWord(0), 0x3FFF);  // its row had no cycle
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(r.chip.programWord(8 + i), wordAt(i)) << i;
    }
    r.enter();  // the latches are empty on entry
    programOnly(r, 2);
    r.leave();
    EXPECT_EQ(r.chip.programWord(0), 0x3FFF);
}

// write --fast done wrong: only the changed word loaded before the cycle
// that erases the row first.
TEST(RowRules, ARowRewrittenWithOnlyItsChangedWordLosesTheOthers) {
    SimRig r(kindNamed("16F877A"));
    for (uint32_t w = 0; w < 16; ++w) {
        r.chip.setProgramWord(w, wordAt(w));
    }
    r.enter();
    r.increment(3);
    sendCommand(r.s, kLoadProgram);
    sendDataWord(r.s, 0x0ABC);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(10);
    r.leave();
    EXPECT_EQ(r.chip.programWord(3), 0x0ABC);
    for (uint32_t w : {0u, 1u, 2u, 4u, 7u}) {
        EXPECT_EQ(r.chip.programWord(w), 0x3FFF) << w;
    }
    EXPECT_EQ(r.chip.programWord(8), wordAt(8));  // the next row is untouched
    EXPECT_TRUE(r.chip.violations().empty());
}

TEST(RowRules, ACycleTheChipTimesCutShortSpoilsTheRow) {
    SimRig r(kindNamed("16F877A"));
    r.enter();
    loadWords(r, 0, 8);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(5);  // 10 ms needed
    r.increment();
    r.leave();
    for (uint32_t w = 0; w < 8; ++w) {
        EXPECT_EQ(r.chip.programWord(w), wordAt(w) ^ 0x3FFF) << w;
    }
    EXPECT_TRUE(sawViolation(r.chip, "into the programming cycle"));
}

struct EndingCase {
    const char* chip;
    const char* what;
    uint32_t waitUs;
    bool otherCommand;  // Increment Address before End Programming
    bool leave;         // programming mode left with no End Programming
};

const EndingCase kEndings[] = {
    {"16F877A", "End Programming at 0.5 ms (1 ms least)", 500, false, false},
    {"16F818", "End Programming at 0.9 ms (1 ms least)", 900, false, false},
    {"16F877A", "Increment Address before End Programming", 3000, true, false},
    {"16F819", "programming mode left before End Programming", 3000, false, true},
};

TEST(RowRules, ACycleTheProgrammerEndsTooSoonOrNotAtAllSpoilsTheRow) {
    for (const EndingCase& c : kEndings) {
        SCOPED_TRACE(c.what);
        SimRig r(kindNamed(c.chip));
        const uint32_t words = r.chip.kind() == kindNamed("16F877A") ? 8 : 4;
        r.enter();
        loadWords(r, 0, words);
        sendCommand(r.s, kBeginProgrammingOnly);
        r.clock.advanceNs(uint64_t{c.waitUs} * 1000);
        if (c.otherCommand) {
            r.increment();
        }
        if (!c.leave) {
            sendCommand(r.s, kEndProgramming);
        }
        r.leave();
        for (uint32_t w = 0; w < words; ++w) {
            EXPECT_EQ(r.chip.programWord(w), wordAt(w) ^ 0x3FFF) << w;
        }
        EXPECT_FALSE(r.chip.violations().empty());
    }
}

// Begin Programming Only does not erase: the Write must erase first.
TEST(RowRules, BeginProgrammingOnlyOverOldWordsLeavesOldAndNew) {
    SimRig r(kindNamed("16F818"));
    for (uint32_t w = 0; w < 4; ++w) {
        r.chip.setProgramWord(w, 0x0F0F);
    }
    r.enter();
    loadWords(r, 0, 4);
    programOnly(r, 2);
    r.leave();
    for (uint32_t w = 0; w < 4; ++w) {
        EXPECT_EQ(r.chip.programWord(w), wordAt(w) & 0x0F0F) << w;
    }
}

// Begin Erase takes the 32-word erase row the counter is in.
TEST(RowRules, BeginEraseTakesTheEraseRowOfTheCounter) {
    SimRig r(kindNamed("16F819"));
    for (uint32_t w = 0; w < 96; ++w) {
        r.chip.setProgramWord(w, wordAt(w));
    }
    r.enter();
    r.increment(37);
    sendCommand(r.s, kLoadProgram);
    sendDataWord(r.s, 0x0001);
    sendCommand(r.s, kBeginProgramming);  // Begin Erase on these chips
    r.clock.sleepMs(2);
    sendCommand(r.s, kEndProgramming);
    r.leave();
    EXPECT_EQ(r.chip.programWord(31), wordAt(31));
    for (uint32_t w = 32; w < 64; ++w) {
        EXPECT_EQ(r.chip.programWord(w), 0x3FFF) << w;
    }
    EXPECT_EQ(r.chip.programWord(64), wordAt(64));
    EXPECT_TRUE(r.chip.violations().empty());
}

// In configuration memory the ID words go by rows; the configuration word
// only with the counter on it.
TEST(RowRules, TheConfigurationWordIsWrittenOnlyWithTheCounterOnIt) {
    SimRig r(kindNamed("16F877A"));
    r.enter();
    r.loadConfiguration();
    loadWords(r, 0x2000, 8);  // 0x2000-0x2007, the counter on 0x2007
    sendCommand(r.s, kBeginProgrammingOnly);
    r.clock.sleepMs(2);
    sendCommand(r.s, kEndProgramming);
    r.leave();
    EXPECT_EQ(r.chip.configWord(0x2007), wordAt(0x2007) | 0x1030);
    EXPECT_EQ(r.chip.configWord(0x2000), 0x3FFF);  // not with the counter on 0x2007

    r.enter();
    r.loadConfiguration();
    loadWords(r, 0x2000, 4);  // the counter on 0x2003
    programOnly(r, 2);
    r.leave();
    for (uint32_t a = 0x2000; a < 0x2004; ++a) {
        EXPECT_EQ(r.chip.configWord(a), wordAt(a)) << a;
    }
    EXPECT_EQ(r.chip.configWord(0x2007), wordAt(0x2007) | 0x1030);
}

// The 16F87/88's second configuration word, at 0x2008: written with the
// counter on it, taken by Chip Erase, kept by the bulk erases.
TEST(RowRules, TheSecondConfigurationWordIsWrittenOnItsOwnAndErasedWithTheChip) {
    SimRig r(kindNamed("16F88"));
    r.enter();
    r.loadConfiguration();
    r.increment(8);
    sendCommand(r.s, kLoadProgram);
    sendDataWord(r.s, 0x3FFC);
    programOnly(r, 2);
    r.leave();
    EXPECT_EQ(r.chip.configWord(0x2008), 0x3FFC);
    EXPECT_EQ(r.chip.configWord(0x2007), 0x3FFF);

    r.enter();
    sendCommand(r.s, kBulkEraseProgram);
    sendCommand(r.s, kBeginProgramming);  // Begin Erase
    r.clock.sleepMs(2);
    sendCommand(r.s, kEndProgramming);
    r.leave();
    EXPECT_EQ(r.chip.configWord(0x2008), 0x3FFC);

    r.enter();
    chipErase(r);
    r.leave();
    EXPECT_EQ(r.chip.configWord(0x2008), 0x3FFF);
    EXPECT_TRUE(r.chip.violations().empty());
}

TEST(RowRules, AProtectedChipGivesUpItsMemoriesToChipEraseOnly) {
    SimRig r(kindNamed("16F877A"));
    for (uint32_t w = 0; w < 8; ++w) {
        r.chip.setProgramWord(w, wordAt(w));
    }
    r.chip.setDataCell(0, 0x5A);
    r.chip.setConfigWord(0x2000, 0x0005);
    r.chip.setConfigWord(0x2007, 0x3FFF & ~0x2000 & ~0x0100);  // CP and CPD on
    r.enter();
    EXPECT_EQ(r.read(kReadProgram), 0x0000);
    EXPECT_EQ(r.read(kReadData) & 0xFF, 0x00);
    // The bulk erases do nothing on a protected chip.
    sendCommand(r.s, kBulkEraseProgram);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(10);
    // Nor does writing the configuration word set CP again.
    r.loadConfiguration();
    r.increment(7);
    sendCommand(r.s, kLoadProgram);
    sendDataWord(r.s, 0x3FFF);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(10);
    r.leave();
    EXPECT_EQ(r.chip.programWord(0), wordAt(0));
    EXPECT_TRUE(r.chip.codeProtected());

    r.enter();
    chipErase(r);
    r.leave();
    EXPECT_FALSE(r.chip.codeProtected());
    EXPECT_EQ(r.chip.programWord(0), 0x3FFF);
    EXPECT_EQ(r.chip.dataCell(0), 0xFF);
    EXPECT_EQ(r.chip.configWord(0x2000), 0x3FFF);  // the counter was in configuration memory
    EXPECT_TRUE(r.chip.violations().empty());
}

TEST(RowRules, ADataCellIsWrittenByItsOwnCycle) {
    for (const char* name : {"16F877A", "16F818"}) {
        SCOPED_TRACE(name);
        SimRig r(kindNamed(name));
        r.enter();
        r.increment(5);
        sendCommand(r.s, kLoadData);
        sendDataWord(r.s, 0x00A5);
        programOnly(r, 2);
        r.leave();
        EXPECT_EQ(r.chip.dataCell(5), 0xA5);
        EXPECT_EQ(r.chip.programWord(5), 0x3FFF);
        EXPECT_TRUE(r.chip.violations().empty());
    }
}

// The 16F88x (DS41287D): rows of 8 latches on the 886/887 written by the
// internally timed Begin Programming, which does not erase; Row Erase (17)
// takes 16 words; configuration memory goes a word a cycle; the bulk erase
// from configuration memory times itself
// and takes the ID words and both configuration words, never the
// calibration word.
TEST(RowRules, The16F88xWritesRowsOfProgramMemoryAndConfigurationMemoryAWordACycle) {
    SimRig r(kindNamed("16F887"));
    const uint16_t calibration = r.chip.configWord(0x2009);
    for (uint32_t w = 0; w < 40; ++w) {
        r.chip.setProgramWord(w, wordAt(w));
    }
    r.enter();
    r.increment(17);
    sendCommand(r.s, 17);  // Row Erase Program Memory: 0x10-0x1F
    r.clock.sleepMs(6);
    r.increment(15);  // to 0x20, the row after
    r.leave();
    EXPECT_EQ(r.chip.programWord(0x0F), wordAt(0x0F));
    EXPECT_EQ(r.chip.programWord(0x10), 0x3FFF);
    EXPECT_EQ(r.chip.programWord(0x1F), 0x3FFF);
    EXPECT_EQ(r.chip.programWord(0x20), wordAt(0x20));

    r.enter();
    r.increment(0x10);
    loadWords(r, 0x10, 8);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(5);
    r.leave();
    for (uint32_t w = 0x10; w < 0x18; ++w) {
        EXPECT_EQ(r.chip.programWord(w), wordAt(w)) << w;
    }

    // In configuration memory a cycle writes the word at the counter alone.
    r.enter();
    r.loadConfiguration();
    sendCommand(r.s, kLoadProgram);
    sendDataWord(r.s, 0x0005);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(5);
    r.increment();
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(5);
    r.leave();
    EXPECT_EQ(r.chip.configWord(0x2000), 0x0005);
    EXPECT_EQ(r.chip.configWord(0x2001), 0x3FFF);  // nothing loaded for it
    EXPECT_EQ(r.chip.configWord(0x2002), 0x3FFF);

    r.chip.setConfigWord(0x2007, 0x3FFF & ~0x0040);  // CP on
    r.chip.setConfigWord(0x2008, 0x3EFF);
    r.enter();
    r.loadConfiguration();
    sendCommand(r.s, kBulkEraseProgram);
    r.clock.sleepMs(6);
    r.leave();
    EXPECT_FALSE(r.chip.codeProtected());
    EXPECT_EQ(r.chip.programWord(0x10), 0x3FFF);
    EXPECT_EQ(r.chip.configWord(0x2000), 0x3FFF);
    EXPECT_EQ(r.chip.configWord(0x2008), 0x3FFF);
    EXPECT_EQ(r.chip.configWord(0x2009), calibration);
    EXPECT_TRUE(r.chip.violations().empty());
}

// The chips leave the factory with LVP set: RB3/PGM raised, then MCLR to
// VDD, enters at low voltage; MCLR to VIHH with RB3 low at high voltage,
// and RB3 high then is a fault (DS39589C section 2.4.1, DS39603C 2.4.1).
TEST(RowRules, AFreshChipEntersWithPgmOnRb3OrAtHighVoltageWithRb3Low) {
    for (const char* name :
         {"16F818", "16F819", "16F87", "16F88", "16F873A", "16F877A", "16F882", "16F887"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(profileOf(kindNamed(name)).caps.pgmSocketPin, 9);
        EmulatedChip low(kindNamed(name));
        low.setPgm(true, 10000);
        low.setPins(MclrLevel::Vcc, false, false, 20000);
        EXPECT_TRUE(low.inLowVoltageMode());

        EmulatedChip high(kindNamed(name));
        high.setPins(MclrLevel::Vpp, false, false, 20000);
        EXPECT_TRUE(high.inProgrammingMode());
        EXPECT_FALSE(high.inLowVoltageMode());
        EXPECT_TRUE(high.violations().empty());

        EmulatedChip pgmHigh(kindNamed(name));
        pgmHigh.setPgm(true, 10000);
        pgmHigh.setPins(MclrLevel::Vpp, false, false, 20000);
        EXPECT_TRUE(sawViolation(pgmHigh, "with PGM high"));
    }
}

}  // namespace
}  // namespace burnet::sim::test
