// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip must catch a line driver that would fail on a real chip:
// each broken variant below does not program the word it meant and leaves a
// timing violation behind, while the near misses that are still within the
// chip's timing program correctly.

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

}  // namespace
}  // namespace burnet::sim::test
