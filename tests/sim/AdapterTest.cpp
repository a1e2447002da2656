// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated printer-port adapter: how its data-register bits drive the
// chip's pins and how its status register shows the data line.

#include <gtest/gtest.h>

#include "SimRig.h"

namespace burnet::sim::test {
namespace {

TEST(AdapterDataLine, FollowsTheDriveAndLevelBits) {
    struct Case {
        uint8_t byte;
        bool line;
    };
    // 0x20 clear holds the line low whatever 0x08 holds; 0x20 alone releases
    // it to the pull-up.
    const Case cases[] = {{0x00, false}, {0x08, false}, {0x20, true}, {0x28, true},
                          {0xD7, false}, {0xDF, false}, {0xF7, true}};
    for (const Case& c : cases) {
        VirtualClock clock;
        EmulatedChip chip;
        EmulatedAdapter adapter(chip, clock);
        adapter.writeData(c.byte);
        EXPECT_EQ(chip.dataLine(), c.line) << "byte 0x" << std::hex << int(c.byte);
        EXPECT_EQ(adapter.readData(), c.byte);
    }
}

TEST(AdapterDataLine, ReleasedLetsTheChipDriveAndDrivenHighFightsIt) {
    SimRig r;
    r.chip.setProgramWord(0, 0x0000);
    r.enter();
    sendCommand(r.s, kReadProgram);
    dataFloat(r.adapter);
    r.clock.tick();
    clockHigh(r.adapter);
    r.clock.tick();
    clockLow(r.adapter);
    r.clock.tick();
    clockHigh(r.adapter);  // the chip now drives bit 0, a zero
    EXPECT_FALSE(r.chip.dataLine());
    EXPECT_TRUE(r.chip.violations().empty());
    dataHigh(r.adapter);
    EXPECT_FALSE(r.chip.dataLine());
    ASSERT_EQ(r.chip.violations().size(), 1u);
    EXPECT_NE(r.chip.violations()[0].what.find("at once"), std::string::npos);
    r.leave();
}

TEST(AdapterMclr, IsDecodedFromItsOwnBitsOnly) {
    struct Case {
        AdapterWiring wiring;
        uint8_t byte;
        MclrLevel level;
    };
    const AdapterWiring standard;
    AdapterWiring other;
    other.mclrMask = 0x18;
    other.mclrVcc = 0x18;
    other.mclrGnd = 0x10;
    other.mclrVpp = 0x08;
    const Case cases[] = {
        {standard, 0x00, MclrLevel::Vcc}, {standard, 0x04, MclrLevel::Gnd},
        {standard, 0x06, MclrLevel::Vpp}, {standard, 0x02, MclrLevel::Gnd},  // unknown pattern
        {standard, 0xF9, MclrLevel::Vcc}, {standard, 0x2F, MclrLevel::Vpp},
        {standard, 0xFD, MclrLevel::Gnd}, {other, 0x18, MclrLevel::Vcc},
        {other, 0x10, MclrLevel::Gnd},    {other, 0x0E, MclrLevel::Vpp},
        {other, 0x00, MclrLevel::Gnd},    {other, 0x06, MclrLevel::Gnd},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeMclr(c.wiring, c.byte), c.level)
            << "mask 0x" << std::hex << int(c.wiring.mclrMask) << " byte 0x" << int(c.byte);
        VirtualClock clock;
        EmulatedChip chip;
        EmulatedAdapter adapter(chip, clock, c.wiring);
        adapter.writeData(c.byte);
        EXPECT_EQ(chip.mclr(), c.level);
    }
}

TEST(AdapterStatus, ShowsTheLineOnTheWiredInputOnly) {
    struct Case {
        uint8_t mask;
        bool inverted;
    };
    const Case cases[] = {{0x20, true}, {0x20, false}, {0x08, true}, {0x40, false}, {0x80, true}};
    for (const Case& c : cases) {
        for (bool line : {false, true}) {
            VirtualClock clock;
            EmulatedChip chip;
            AdapterWiring wiring;
            wiring.dataInMask = c.mask;
            wiring.dataInInverted = c.inverted;
            EmulatedAdapter adapter(chip, clock, wiring);
            adapter.writeData(line ? 0x28 : 0x00);
            const uint8_t expected = (line != c.inverted) ? c.mask : 0;
            EXPECT_EQ(adapter.readStatus(), expected)
                << "mask 0x" << std::hex << int(c.mask) << " inverted " << c.inverted << " line "
                << line;
        }
    }
}

TEST(AdapterStatus, ReadDataStartsAtZeroAndReturnsTheLastByte) {
    VirtualClock clock;
    EmulatedChip chip;
    EmulatedAdapter adapter(chip, clock);
    EXPECT_EQ(adapter.readData(), 0);
    for (uint8_t byte : {0x80, 0x06, 0xFF, 0x00}) {
        adapter.writeData(byte);
        EXPECT_EQ(adapter.readData(), byte);
    }
}

TEST(AdapterTie, HoldsTheLineForStatusAndChipAlike) {
    SimRig r;
    r.chip.setProgramWord(0, 0x1234);
    r.adapter.tieDataLine(false);
    dataHigh(r.adapter);
    EXPECT_FALSE(r.chip.dataLine());
    EXPECT_EQ(r.adapter.readStatus(), 0x20);  // inverted input: a low line reads 1

    // Reads see the tie, not the chip.
    r.adapter.tieDataLine(true);
    r.enter();
    EXPECT_EQ(r.read(kReadProgram), 0x3FFF);
    r.leave();
    r.adapter.tieDataLine(std::nullopt);
    dataLow(r.adapter);
    EXPECT_FALSE(r.chip.dataLine());
}

TEST(AdapterTie, ToGroundReadsZerosThroughTheDriver) {
    SimRig r;
    r.adapter.tieDataLine(false);
    // With data held low the chip still enters programming mode.
    r.enter();
    EXPECT_TRUE(r.chip.inProgrammingMode());
    EXPECT_EQ(r.read(kReadProgram), 0);
    r.leave();
}

TEST(AdapterTiming, EveryWriteIsStampedWithTheClock) {
    VirtualClock clock(5000);
    EmulatedChip chip;
    EmulatedAdapter adapter(chip, clock);
    adapter.writeData(0x01);
    clock.advanceNs(777);
    adapter.writeData(0x00);
    const auto& log = chip.lineLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().ns, 5000u);
    EXPECT_EQ(log.back().ns, 5777u);
    EXPECT_EQ(log.back().line, 'C');
    EXPECT_FALSE(log.back().level);
}

TEST(AdapterWiringEndToEnd, AnotherWiringWorksWhenDriverAndAdapterAgree) {
    SimRig r;
    AdapterWiring wiring;
    wiring.mclrMask = 0x50;  // clear of the clock and data bits
    wiring.mclrVcc = 0x50;
    wiring.mclrGnd = 0x40;
    wiring.mclrVpp = 0x10;
    wiring.dataInMask = 0x40;
    wiring.dataInInverted = false;
    r.adapter.setWiring(wiring);
    r.s.wiring = WiringSetup{0x50, 0x40, 0x10, 0x40, 0x00};
    r.enter();
    ASSERT_TRUE(r.chip.inProgrammingMode());
    r.program(kLoadProgram, 0x2D2D);
    EXPECT_EQ(r.read(kReadProgram), 0x2D2D);
    r.leave();
    EXPECT_FALSE(r.chip.inProgrammingMode());
    EXPECT_EQ(r.chip.programWord(0), 0x2D2D);
    EXPECT_TRUE(r.chip.violations().empty());
}

TEST(AdapterWiringEndToEnd, ADriverWiredDifferentlyNeverReachesProgrammingMode) {
    SimRig r;
    AdapterWiring wiring;
    wiring.mclrMask = 0x50;
    wiring.mclrVcc = 0x50;
    wiring.mclrGnd = 0x40;
    wiring.mclrVpp = 0x10;
    r.adapter.setWiring(wiring);
    r.enter();  // the default patterns 0x00, 0x04, 0x06
    EXPECT_FALSE(r.chip.inProgrammingMode());
    r.program(kLoadProgram, 0x0000);
    r.leave();
    EXPECT_EQ(r.chip.programWord(0), kErasedWord);
}

}  // namespace
}  // namespace burnet::sim::test
