// SPDX-License-Identifier: GPL-3.0-or-later
// The printer-port line driver: its bit sequences, its waits and the bits of
// the data register it must leave alone.

#include <gtest/gtest.h>

#include "RecordingPort.h"
#include "link/ProgrammerLink.h"
#include "platform/PortBank.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

class LineDriverTest : public ::testing::Test {
protected:
    VirtualClock clock;
    test::RecordingPort port{clock};
    PortBank ports{fixedPortOpener(port)};
    test::ScriptedUi ui;
    LinkState s{clock, ports, ui};

    void SetUp() override { s.portAddress = 0x378; }

    std::vector<int> bitsOf(uint32_t value, int count) {
        std::vector<int> bits;
        for (int i = 0; i < count; ++i) {
            bits.push_back((value >> i) & 1);
        }
        return bits;
    }
};

TEST_F(LineDriverTest, EnterProgramModeWritesTheMclrPatternsWithTheirPauses) {
    enterProgramMode(s);
    ASSERT_EQ(port.writes.size(), 3u);
    EXPECT_EQ(port.writes[0].value, 0x00);
    EXPECT_EQ(port.writes[1].value, 0x04);
    EXPECT_EQ(port.writes[2].value, 0x06);
    EXPECT_EQ(port.writes[1].ns - port.writes[0].ns, 1000 * 1000000ull);
    EXPECT_EQ(port.writes[2].ns - port.writes[1].ns, 200 * 1000000ull);
    EXPECT_EQ(clock.nowNs() - port.writes[2].ns, 100 * 1000000ull);
    EXPECT_EQ(clock.sleptMs(), 1300u);
    EXPECT_EQ(clock.ticks(), 0u);
}

TEST_F(LineDriverTest, EnterProgramModeWithShorterWaitsWritesTheSamePatterns) {
    s.linkTimeout = 1;
    enterProgramMode(s, MclrWaits{10, 3, 7});
    EXPECT_EQ(s.linkTimeout, 0);
    ASSERT_EQ(port.writes.size(), 3u);
    EXPECT_EQ(port.writes[0].value, 0x00);
    EXPECT_EQ(port.writes[1].value, 0x04);
    EXPECT_EQ(port.writes[2].value, 0x06);
    EXPECT_EQ(port.writes[1].ns - port.writes[0].ns, 10 * 1000000ull);
    EXPECT_EQ(port.writes[2].ns - port.writes[1].ns, 3 * 1000000ull);
    EXPECT_EQ(clock.nowNs() - port.writes[2].ns, 7 * 1000000ull);
    EXPECT_EQ(clock.ticks(), 0u);
}

TEST_F(LineDriverTest, EnterProgramModeUsesTheWiringAndLeaveWritesVcc) {
    s.wiring = WiringSetup{0x18, 0x10, 0x08, 0x40, 0x00};
    enterProgramMode(s);
    leaveProgramMode(s);
    ASSERT_EQ(port.writes.size(), 4u);
    EXPECT_EQ(port.writes[0].value, 0x18);
    EXPECT_EQ(port.writes[1].value, 0x10);
    EXPECT_EQ(port.writes[2].value, 0x08);
    EXPECT_EQ(port.writes[3].value, 0x18);
}

TEST_F(LineDriverTest, TenAndAboveIsAPrinterPortEverythingBelowTheSerialLink) {
    struct Case {
        uint32_t portAddress;
        bool printerPort;
    };
    const Case cases[] = {{10, true}, {0x378, true}, {0xFFFFFFFF, true}, {9, false},
                          {4, false}, {1, false},    {0, false}};
    for (const auto& c : cases) {
        s.portAddress = c.portAddress;
        port.writes.clear();
        const uint64_t ticksBefore = clock.ticks();
        enterProgramMode(s);
        sendCommand(s, 6);
        sendDataWord(s, 0x1234);
        (void)readDataWord(s);
        leaveProgramMode(s);
        EXPECT_EQ(!port.writes.empty(), c.printerPort) << c.portAddress;
        EXPECT_EQ(clock.ticks() - ticksBefore, c.printerPort ? 22u + 37u + 37u : 0u)
            << c.portAddress;
    }
}

TEST_F(LineDriverTest, EnterProgramModeClearsLinkTimeoutAndKeepsSessionFailed) {
    s.linkTimeout = 1;
    s.sessionFailed = 1;
    enterProgramMode(s);
    EXPECT_EQ(s.linkTimeout, 0);
    EXPECT_EQ(s.sessionFailed, 1);
}

TEST_F(LineDriverTest, CommandClocksSixBitsLeastSignificantFirst) {
    struct Case {
        uint8_t command;
        uint32_t clocked;
    };
    for (Case c : {Case{0x07, 0x07}, Case{0x47, 0x07}, Case{0x08, 0x08}, Case{0xFF, 0x3F},
                   Case{0x00, 0x00}}) {
        port.writes.clear();
        sendCommand(s, c.command);
        EXPECT_EQ(port.latchedBits(), bitsOf(c.clocked, 6)) << int(c.command);
    }
}

TEST_F(LineDriverTest, DataWordCarriesFourteenBitsBetweenZeroStartAndStopBits) {
    for (uint32_t word : {0xFFFFu, 0x3FFFu, 0x2805u, 0x0001u, 0x0000u}) {
        port.writes.clear();
        sendDataWord(s, static_cast<uint16_t>(word));
        std::vector<int> expected{0};
        for (int bit : bitsOf(word & 0x3FFF, 14)) {
            expected.push_back(bit);
        }
        expected.push_back(0);
        EXPECT_EQ(port.latchedBits(), expected) << word;
    }
}

TEST_F(LineDriverTest, SequencesTakeTheirTicks) {
    struct Case {
        const char* name;
        void (*run)(LinkState&);
        uint64_t ticks;
    };
    const Case cases[] = {
        {"command", [](LinkState& l) { sendCommand(l, 6); }, 22},
        {"data word", [](LinkState& l) { sendDataWord(l, 0x1234); }, 37},
        {"read", [](LinkState& l) { (void)readDataWord(l); }, 37},
    };
    for (const auto& c : cases) {
        const uint64_t before = clock.ticks();
        c.run(s);
        EXPECT_EQ(clock.ticks() - before, c.ticks) << c.name;
    }
}

// Every write, status read and tick of the three bit sequences, in order,
// starting from the Vpp pattern 0x06 (the register as programming mode
// leaves it) or from the idle state a sequence ends in (0x26).
TEST_F(LineDriverTest, BitSequencesWriteReadAndTickInTheirOrder) {
    auto times = [](const std::string& piece, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            text += piece;
        }
        return text;
    };
    const std::string commandOne = "2E t 2F t 2E t ";  // data set a tick before the rise
    const std::string commandZero = "06 t 07 t 06 t ";
    const std::string wordOne = "2E 2F t 2E t 06 ";  // the rise at once, low after
    const std::string wordZero = "06 07 t 06 t 06 ";
    const std::string readBit = "26 27 t 26 t S ";  // sampled a tick after the fall
    struct Case {
        const char* name;
        uint8_t before;
        void (*run)(LinkState&);
        std::string trace;
    };
    const Case cases[] = {
        {"command 0x21", 0x06, [](LinkState& l) { sendCommand(l, 0x21); },
         "06 06 t " + commandOne + times(commandZero, 4) + commandOne + "26 t t t"},
        {"data word 0x0003", 0x26, [](LinkState& l) { sendDataWord(l, 0x0003); },
         "06 t 07 t 06 t 06 " + times(wordOne, 2) + times(wordZero, 12) +
             "06 t 07 t 06 t 26 t t t"},
        {"read", 0x26, [](LinkState& l) { (void)readDataWord(l); },
         "26 t 27 t 26 t " + times(readBit, 14) + "26 t 27 t 26 t 26 t t t"},
    };
    for (const auto& c : cases) {
        port.writeData(c.before);
        port.events.clear();
        const uint64_t from = clock.nowNs();
        c.run(s);
        EXPECT_EQ(port.trace(from, clock.nowNs()), c.trace) << c.name;
    }
}

TEST_F(LineDriverTest, ReadDecodesTheStatusInputThroughTheWiring) {
    struct Case {
        uint8_t status;
        uint8_t mask;
        uint8_t invert;
        int32_t word;
    };
    const Case cases[] = {
        {0x00, 0x20, 0xFF, 0x3FFF},  // inverted input held low reads all ones
        {0x20, 0x20, 0xFF, 0x0000}, {0x20, 0x20, 0x00, 0x3FFF},
        {0xDF, 0x20, 0x00, 0x0000},  // only the wired bit counts
        {0x80, 0x80, 0x00, 0x3FFF},
    };
    for (const auto& c : cases) {
        port.status = c.status;
        s.wiring.dataInMask = c.mask;
        s.wiring.dataInInvert = c.invert;
        port.statusReads = 0;
        EXPECT_EQ(readDataWord(s), c.word);
        EXPECT_EQ(port.statusReads, 14);
    }
}

TEST_F(LineDriverTest, ReadReleasesTheDataLineOnEveryClock) {
    (void)readDataWord(s);
    for (const auto& w : port.writes) {
        EXPECT_TRUE(w.value & kDataDriveBit);
        EXPECT_FALSE(w.value & kDataLevelBit);
    }
}

TEST_F(LineDriverTest, OtherDataRegisterBitsKeepTheirValue) {
    port.writeData(0xC6 | kClockBit | kDataLevelBit);  // Vpp pattern with stray line bits
    sendCommand(s, 0x3F);
    sendDataWord(s, 0x3FFF);
    (void)readDataWord(s);
    sendCommand(s, 0x00);
    for (size_t i = 1; i < port.writes.size(); ++i) {
        EXPECT_EQ(port.writes[i].value & 0xD6, 0xC6) << "write " << i;
    }
    // The first command's first two writes (data low, clock low) cleared the
    // line bits of the pattern, and every sequence ends with the clock low and
    // the data line released.
    EXPECT_EQ(port.writes[2].value & (kClockBit | kDataDriveBit | kDataLevelBit), 0);
    EXPECT_EQ(port.readData() & (kClockBit | kDataDriveBit | kDataLevelBit), kDataDriveBit);
}

TEST_F(LineDriverTest, EveryClockEdgeIsATickAwayFromTheNextDataChange) {
    sendCommand(s, 0x2A);
    sendDataWord(s, 0x2AAA);
    uint8_t previous = 0;
    uint64_t lastFall = 0;
    bool fell = false;
    for (const auto& w : port.writes) {
        const bool fall = (previous & kClockBit) && !(w.value & kClockBit);
        const bool dataChanged = ((previous ^ w.value) & (kDataDriveBit | kDataLevelBit)) != 0;
        if (fall) {
            lastFall = w.ns;
            fell = true;
        }
        if (dataChanged && fell) {
            EXPECT_GE(w.ns - lastFall, kTickNs) << "data changed too soon after a falling edge";
        }
        previous = w.value;
    }
}

}  // namespace
}  // namespace burnet
