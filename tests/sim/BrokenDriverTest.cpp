// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip must catch a line driver that would fail on a real chip:
// each broken variant below does not program the word it meant and leaves a
// timing violation behind, while the near misses that are still within the
// chip's timing program correctly.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SimRig.h"

namespace burnet::sim::test {
namespace {

constexpr uint16_t kWord = 0x2A5C;  // mixed bits, so shifted or stale bits show

void setData(PortIo& port, bool bit) {
    if (bit) {
        dataHigh(port);
    } else {
        dataLow(port);
    }
}

// The correct command clock-out, with its leading tick kept or not, the delay
// after its last falling edge cut down to `trailingTicks` and, when `release`
// is false, the data line left where the last bit put it.
void commandWithTrailer(SimRig& r, uint8_t command, int trailingTicks, bool release,
                        bool leadingTick = true) {
    dataLow(r.adapter);
    clockLow(r.adapter);
    if (leadingTick) {
        r.clock.tick();
    }
    for (int i = 0; i < 6; ++i) {
        setData(r.adapter, (command >> i) & 1);
        r.clock.tick();
        clockHigh(r.adapter);
        r.clock.tick();
        clockLow(r.adapter);
        if (i < 5) {
            r.clock.tick();
        }
    }
    if (release) {
        r.clock.tick();
        dataFloat(r.adapter);
    }
    for (int i = 0; i < trailingTicks; ++i) {
        r.clock.tick();
    }
}

// A data word whose bits are put on the line just after the falling edge
// that should take them, instead of before it.
void wordWithDataAfterTheEdge(SimRig& r, uint16_t word) {
    dataLow(r.adapter);
    r.clock.tick();
    clockHigh(r.adapter);
    r.clock.tick();
    clockLow(r.adapter);
    for (int i = 0; i < 14; ++i) {
        clockHigh(r.adapter);
        r.clock.tick();
        clockLow(r.adapter);
        setData(r.adapter, (word >> i) & 1);
        r.clock.tick();
    }
    clockHigh(r.adapter);
    r.clock.tick();
    clockLow(r.adapter);
    dataLow(r.adapter);
    r.clock.tick();
    dataFloat(r.adapter);
    r.clock.tick();
    r.clock.tick();
    r.clock.tick();
}

// A data word whose bits change 50 ns before their falling edges.
void wordSetTooLate(SimRig& r, uint16_t word) {
    dataLow(r.adapter);
    r.clock.tick();
    for (int i = 0; i < 16; ++i) {
        const bool bit = i >= 1 && i <= 14 && ((word >> (i - 1)) & 1);
        dataLow(r.adapter);
        clockHigh(r.adapter);
        r.clock.tick();
        setData(r.adapter, bit);
        r.clock.advanceNs(50);
        clockLow(r.adapter);
        r.clock.tick();
    }
    dataFloat(r.adapter);
    r.clock.tick();
}

// A correct data word whose line flickers for 20 ns shortly before every
// falling edge, settling back to the right level in time.
void wordWithGlitches(SimRig& r, uint16_t word) {
    dataLow(r.adapter);
    r.clock.tick();
    for (int i = 0; i < 16; ++i) {
        const bool bit = i >= 1 && i <= 14 && ((word >> (i - 1)) & 1);
        setData(r.adapter, bit);
        clockHigh(r.adapter);
        r.clock.advanceNs(kTickNs - 60);
        setData(r.adapter, !bit);
        r.clock.advanceNs(20);
        setData(r.adapter, bit);
        r.clock.advanceNs(40);
        clockLow(r.adapter);
        r.clock.tick();
        dataLow(r.adapter);
    }
    dataFloat(r.adapter);
    r.clock.tick();
    r.clock.tick();
    r.clock.tick();
}

// A correct data word whose line flickers for 20 ns just after the falling
// edges of its start and data bits.
void wordFlickeringAfterTheEdges(SimRig& r, uint16_t word) {
    dataLow(r.adapter);
    r.clock.tick();
    for (int i = 0; i < 16; ++i) {
        const bool bit = i >= 1 && i <= 14 && ((word >> (i - 1)) & 1);
        setData(r.adapter, bit);
        clockHigh(r.adapter);
        r.clock.tick();
        clockLow(r.adapter);
        if (i < 15) {  // the stop clock stays clean: only data bits are hit
            r.clock.advanceNs(30);
            setData(r.adapter, !bit);
            r.clock.advanceNs(20);
            setData(r.adapter, bit);
        }
        r.clock.tick();
    }
    dataFloat(r.adapter);
    r.clock.tick();
    r.clock.tick();
    r.clock.tick();
}

// The line driver's data word, but the line let go at the stop clock's
// falling edge instead of a tick after it.
void wordReleasedAtTheLastEdge(SimRig& r, uint16_t word) {
    dataLow(r.adapter);
    r.clock.tick();
    for (int i = 0; i < 16; ++i) {
        const bool bit = i >= 1 && i <= 14 && ((word >> (i - 1)) & 1);
        setData(r.adapter, bit);
        clockHigh(r.adapter);
        r.clock.tick();
        clockLow(r.adapter);
        if (i < 15) {
            r.clock.tick();
            dataLow(r.adapter);
        }
    }
    dataFloat(r.adapter);
    r.clock.tick();
    r.clock.tick();
    r.clock.tick();
}

void beginProgrammingAndWait(SimRig& r) {
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(kProgrammingWaitMs);
}

struct Variant {
    const char* name;
    std::function<void(SimRig&)> writeWord;  // programs kWord at address 0
    bool legal;
    const char* violation;  // a piece of the violation text expected
};

const Variant kVariants[] = {
    {"the line driver",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         sendDataWord(r.s, kWord);
         beginProgrammingAndWait(r);
     },
     true, ""},
    {"data set after the falling edge",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         wordWithDataAfterTheEdge(r, kWord);
         beginProgrammingAndWait(r);
     },
     false, "after the falling clock edge"},
    {"data set 50 ns before the falling edge",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         wordSetTooLate(r, kWord);
         beginProgrammingAndWait(r);
     },
     false, "before the falling clock edge"},
    {"data flickering before the falling edge",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         wordWithGlitches(r, kWord);
         beginProgrammingAndWait(r);
     },
     false, "before the falling clock edge"},
    {"data flickering after the falling edge",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         wordFlickeringAfterTheEdges(r, kWord);
         beginProgrammingAndWait(r);
     },
     false, "after the falling clock edge"},
    {"data line released at the word's last falling edge",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         wordReleasedAtTheLastEdge(r, kWord);
         beginProgrammingAndWait(r);
     },
     false, "after the falling clock edge"},
    {"no delay after the command",
     [](SimRig& r) {
         commandWithTrailer(r, kLoadProgram, 0, false);
         sendDataWord(r.s, kWord);
         beginProgrammingAndWait(r);
     },
     false, "after the command"},
    {"only the three trailing ticks removed",
     [](SimRig& r) {
         commandWithTrailer(r, kLoadProgram, 0, true);
         sendDataWord(r.s, kWord);
         beginProgrammingAndWait(r);
     },
     true, ""},
    {"no wait after Begin Programming",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         sendDataWord(r.s, kWord);
         sendCommand(r.s, kBeginProgramming);
         sendCommand(r.s, kReadProgram);
         readDataWord(r.s);
     },
     false, "into the programming cycle"},
    {"a wait shorter than the programming time",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         sendDataWord(r.s, kWord);
         sendCommand(r.s, kBeginProgramming);
         r.clock.sleepMs(9);
         r.read(kReadProgram);
     },
     false, "into the programming cycle"},
    {"programming mode left during the cycle",
     [](SimRig& r) {
         sendCommand(r.s, kLoadProgram);
         sendDataWord(r.s, kWord);
         sendCommand(r.s, kBeginProgramming);
         r.leave();
         r.enter();
     },
     false, "programming mode left"},
};

class BrokenDriver : public ::testing::TestWithParam<Variant> {};

TEST_P(BrokenDriver, ProgramsOnlyWhenTheTimingHolds) {
    const Variant& v = GetParam();
    SimRig r;
    r.enter();
    v.writeWord(r);
    r.increment(2);
    r.program(kLoadProgram, 0x0F0F);
    r.leave();
    const uint16_t stored = r.chip.programWord(0);
    std::string violations;
    for (const TimingViolation& violation : r.chip.violations()) {
        violations += violation.what + "\n";
    }
    if (v.legal) {
        EXPECT_EQ(stored, kWord);
        EXPECT_EQ(violations, "");
        return;
    }
    // The broken sequence still clocked whole words: what followed it in the
    // same session was taken in step.
    EXPECT_EQ(r.chip.programWord(2), 0x0F0F);
    EXPECT_NE(stored, kWord);
    EXPECT_NE(violations.find(v.violation), std::string::npos) << violations;

    // The verify a chip operation makes reads the wrong word back, and the
    // chip still takes a correct conversation afterwards.
    r.chip.clearViolations();
    r.enter();
    EXPECT_NE(r.read(kReadProgram), kWord);
    r.increment();
    r.program(kLoadProgram, 0x1234);
    r.leave();
    EXPECT_EQ(r.chip.programWord(1), 0x1234);
    EXPECT_TRUE(r.chip.violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, BrokenDriver, ::testing::ValuesIn(kVariants),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

// A corrupted word must fail its verify whatever the host meant: over many
// words, the broken variants never store what was sent. (Word 0 never moves
// the line, so it is sent without a fault.)
TEST(BrokenDriverWords, NoWordSurvivesDataSetAfterTheEdge) {
    SimRig r;
    r.chip.setLineLogging(false);
    r.enter();
    for (uint32_t w = 1; w < 0x4000; w += 0x3F) {
        sendCommand(r.s, kLoadProgram);
        wordWithDataAfterTheEdge(r, static_cast<uint16_t>(w));
        beginProgrammingAndWait(r);
        ASSERT_NE(r.chip.programWord(0), w) << "word 0x" << std::hex << w;
    }
    r.leave();
}

// The fault model is exact, so that tools can explain what a chip holds: a
// bit takes the level from before its set-up window, and the faulty word is
// stored with its lowest cleanly taken bit inverted.
TEST(FaultModel, AFaultyWordIsStoredAsDocumented) {
    SimRig r;
    r.enter();
    sendCommand(r.s, kLoadProgram);
    wordSetTooLate(r, kWord);  // every 1 bit comes late: all bits latch 0
    beginProgrammingAndWait(r);
    r.leave();
    // 0x2A5C: bit 0 is 0, taken cleanly, and is inverted.
    EXPECT_EQ(r.chip.programWord(0), 0x0001);
}

TEST(BrokenCommands, ACommandWithItsBitsAfterTheEdgesIsNotCarriedOut) {
    SimRig r;
    r.enter();
    // Increment Address with each bit just after its falling edge.
    dataLow(r.adapter);
    clockLow(r.adapter);
    r.clock.tick();
    for (int i = 0; i < 6; ++i) {
        clockHigh(r.adapter);
        r.clock.tick();
        clockLow(r.adapter);
        setData(r.adapter, (kIncrement >> i) & 1);
        r.clock.tick();
    }
    dataFloat(r.adapter);
    r.clock.tick();
    EXPECT_EQ(r.chip.addressCounter(), 0u);
    EXPECT_FALSE(r.chip.violations().empty());
    r.leave();
}

TEST(BrokenCommands, ACommandTooSoonAfterTheLastIsDropped) {
    SimRig r;
    r.enter();
    commandWithTrailer(r, kIncrement, 0, false);
    // Its first rising edge one tick after the last falling edge of the first.
    commandWithTrailer(r, kIncrement, 0, false, false);
    r.clock.tick();
    r.clock.tick();
    EXPECT_EQ(r.chip.addressCounter(), 1u);
    EXPECT_FALSE(r.chip.violations().empty());
    r.leave();
}

TEST(BrokenReads, AReadTooSoonAfterItsCommandReadsWrong) {
    SimRig r;
    r.chip.setProgramWord(0, kWord);
    r.enter();
    commandWithTrailer(r, kReadProgram, 0, false);
    dataFloat(r.adapter);
    EXPECT_NE(readDataWord(r.s), kWord);
    EXPECT_FALSE(r.chip.violations().empty());
    r.leave();
}

TEST(ProgrammingModeEntry, NeedsClockAndDataLowWhenMclrRises) {
    struct Case {
        uint8_t vppByte;
        bool enters;
    };
    const Case cases[] = {
        {0x06, true},  {0x07, false},  // clock high
        {0x26, false},                 // data released: pulled high
        {0x2E, false},                 // data high
        {0x0E, true},                  // 0x08 without 0x20 still holds data low
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Vpp byte 0x" << std::hex << int(c.vppByte));
        VirtualClock clock;
        EmulatedChip chip;
        EmulatedAdapter adapter(chip, clock);
        adapter.writeData(0x04);
        clock.sleepMs(200);
        adapter.writeData(c.vppByte);
        EXPECT_EQ(chip.inProgrammingMode(), c.enters);
        EXPECT_EQ(chip.violations().empty(), c.enters);
    }
}

// Each kind of cycle against a driver that waits a millisecond less than the
// chip's facts give it, and one that waits them out: the chip takes its
// longest cycles (the figures are the documents', written out here).
struct CycleCase {
    const char* name;
    ChipKind kind;
    uint32_t waitMs;
    bool spoiled;
    // Starts the cycle, waits, reads (which cuts a cycle still running) and
    // says whether the cycle's outcome is in the chip.
    std::function<bool(SimRig&, uint32_t)> run;
};

bool wordCycle(SimRig& r, uint32_t waitMs, uint8_t begin) {
    sendCommand(r.s, kLoadProgram);
    sendDataWord(r.s, 0x1234);
    sendCommand(r.s, begin);
    r.clock.sleepMs(waitMs);
    r.read(kReadProgram);
    return r.chip.programWord(0) == 0x1234;
}

bool cellCycle(SimRig& r, uint32_t waitMs) {
    sendCommand(r.s, kLoadData);
    sendDataWord(r.s, 0x5A);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(waitMs);
    r.read(kReadData);
    return r.chip.dataCell(0) == 0x5A;
}

// The erase at 0x2007 of a protected chip: program memory, cells and the
// configuration word go.
bool protectionErase(SimRig& r, uint32_t waitMs) {
    r.chip.setProgramWord(0, 0x0AAA);
    r.chip.setConfigWord(0x2007, 0x0009);
    r.loadConfiguration();
    r.increment(7);
    sendCommand(r.s, 1);
    sendCommand(r.s, 7);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(waitMs);
    r.read(kReadProgram);
    return r.chip.configWord(0x2007) == 0x3FFF;
}

// Load Data for data memory of all ones, 1, 7, 8 at 0x2007: the cells go.
bool dataMemoryErase(SimRig& r, uint32_t waitMs) {
    r.chip.setDataCell(5, 0x12);
    r.loadConfiguration();
    r.increment(7);
    sendCommand(r.s, kLoadData);
    sendDataWord(r.s, 0x3FFF);
    sendCommand(r.s, 1);
    sendCommand(r.s, 7);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(waitMs);
    r.read(kReadProgram);
    return r.chip.dataCell(5) == 0xFF;
}

bool bulkErase(SimRig& r, uint32_t waitMs, uint8_t load, uint8_t bulk) {
    r.chip.setProgramWord(0, 0x0AAA);
    r.chip.setDataCell(0, 0x12);
    sendCommand(r.s, load);
    sendDataWord(r.s, 0x3FFF);
    sendCommand(r.s, bulk);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(waitMs);
    r.read(kReadProgram);
    return load == kLoadProgram ? r.chip.programWord(0) == 0x3FFF : r.chip.dataCell(0) == 0xFF;
}

std::vector<CycleCase> cycleCases() {
    auto word = [](SimRig& r, uint32_t ms) { return wordCycle(r, ms, kBeginProgramming); };
    auto programOnly = [](SimRig& r, uint32_t ms) { return wordCycle(r, ms, 24); };
    auto programBulk = [](SimRig& r, uint32_t ms) { return bulkErase(r, ms, kLoadProgram, 9); };
    auto dataBulk = [](SimRig& r, uint32_t ms) { return bulkErase(r, ms, kLoadData, 11); };
    std::vector<CycleCase> cases = {
        // The broken driver of old: 10 ms on a 16F84.
        {"16F84 word, 10 ms", ChipKind::PIC16F84, 10, true, word},
        {"16F84 cell, 10 ms", ChipKind::PIC16F84, 10, true, cellCycle},
        {"16F84A word, 4 ms", ChipKind::PIC16F84A, 4, true, word},
        {"16F84A command 24, 8 ms", ChipKind::PIC16F84A, 8, false, programOnly},
    };
    struct Figures {
        ChipKind kind;
        uint32_t wordMs, cellMs, programOnlyMs;
    };
    const Figures figures[] = {
        {ChipKind::PIC16C84, 20, 20, 0},
        {ChipKind::PIC16F84, 20, 20, 0},
        {ChipKind::PIC16F83, 20, 20, 0},
        {ChipKind::PIC16F84A, 8, 8, 4},
    };
    constexpr uint32_t kEraseMs = 10;
    for (const Figures& f : figures) {
        auto add = [&](const char* what, uint32_t ms, std::function<bool(SimRig&, uint32_t)> run) {
            cases.push_back({what, f.kind, ms - 1, true, run});
            cases.push_back({what, f.kind, ms, false, run});
        };
        add("word", f.wordMs, word);
        add("cell", f.cellMs, cellCycle);
        if (f.programOnlyMs != 0) {
            add("command 24", f.programOnlyMs, programOnly);
        }
        add("protection erase", kEraseMs, protectionErase);
        add("data memory erase", kEraseMs, dataMemoryErase);
        add("bulk erase of program memory", kEraseMs, programBulk);
        add("bulk erase of data memory", kEraseMs, dataBulk);
    }
    return cases;
}

TEST(BrokenDriverCycles, AWaitShorterThanTheChipsFactsSpoilsEveryKindOfCycle) {
    ChipModelSwitches switches;
    switches.longestCycles = true;
    for (const CycleCase& c : cycleCases()) {
        SCOPED_TRACE(testing::Message()
                     << chipName(c.kind) << " " << c.name << ", " << c.waitMs << " ms");
        SimRig r(c.kind, switches);
        r.enter();
        const bool done = c.run(r, c.waitMs);
        r.leave();
        EXPECT_EQ(done, !c.spoiled);
        std::string violations;
        for (const TimingViolation& violation : r.chip.violations()) {
            violations += violation.what + "\n";
        }
        EXPECT_EQ(violations.find("into the programming cycle") != std::string::npos, c.spoiled)
            << violations;
    }
}

}  // namespace
}  // namespace burnet::sim::test
