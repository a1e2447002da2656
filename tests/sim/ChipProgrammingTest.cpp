// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip driven through the real line driver: what it stores,
// what it reads back, its address counter, code protection and the erases.
// None of these conversations may break the chip's timing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SimRig.h"

namespace burnet::sim::test {
namespace {

std::string violationsText(const EmulatedChip& chip) {
    std::string text;
    for (const TimingViolation& v : chip.violations()) {
        text += std::to_string(v.ns) + " ns: " + v.what + "\n";
    }
    return text;
}

// What 0x2006 reads: a 16F84A's device ID with the model's revision 2, and
// 0x0000 on the chips without one.
int32_t deviceIdWord(ChipKind kind) {
    return kind == ChipKind::PIC16F84A ? 0x0562 : 0;
}

// A word pattern that differs from its neighbours and from the erased value.
uint16_t patternWord(uint32_t i) {
    return static_cast<uint16_t>((i * 0x1357u + 0x0A5Au) & 0x3FFF);
}

class DriverOnChip : public ::testing::TestWithParam<ChipKind> {
protected:
    void SetUp() override { rig = std::make_unique<SimRig>(GetParam()); }
    void TearDown() override {
        EXPECT_TRUE(rig->chip.violations().empty()) << violationsText(rig->chip);
    }
    std::unique_ptr<SimRig> rig;
};

TEST_P(DriverOnChip, EveryProgramWordIsWrittenAndReadBack) {
    SimRig& r = *rig;
    const uint32_t words = r.chip.programWords();
    r.enter();
    for (uint32_t i = 0; i < words; ++i) {
        r.program(kLoadProgram, patternWord(i));
        ASSERT_EQ(r.read(kReadProgram), patternWord(i)) << "word " << i;
        r.increment();
    }
    r.leave();
    for (uint32_t i = 0; i < words; ++i) {
        ASSERT_EQ(r.chip.programWord(i), patternWord(i)) << "word " << i;
    }
}

TEST_P(DriverOnChip, TheCounterWrapsOnTheImplementedSize) {
    SimRig& r = *rig;
    const uint32_t words = r.chip.programWords();
    r.chip.setProgramWord(0, 0x0123);
    r.chip.setProgramWord(words - 1, 0x3210);
    r.enter();
    r.increment(words - 1);
    EXPECT_EQ(r.read(kReadProgram), 0x3210);
    r.increment();
    EXPECT_EQ(r.read(kReadProgram), 0x0123);
    // A write past the end lands on the word it wraps to.
    r.increment(words + 5);
    r.program(kLoadProgram, 0x1111);
    r.leave();
    EXPECT_EQ(r.chip.programWord(5), 0x1111);
}

TEST_P(DriverOnChip, DataCellsTakeTheLowByteAndReadBackAsBytes) {
    SimRig& r = *rig;
    r.enter();
    for (uint32_t c = 0; c < kDataCells; ++c) {
        // The high bits of the word are not stored.
        r.program(kLoadData, static_cast<uint16_t>(0x3F00 | ((c * 37 + 11) & 0xFF)));
        EXPECT_EQ(r.read(kReadData), static_cast<int32_t>((c * 37 + 11) & 0xFF)) << "cell " << c;
        r.increment();
    }
    // The data address wraps on 64 cells.
    EXPECT_EQ(r.read(kReadData), 11);
    r.leave();
    for (uint32_t c = 0; c < kDataCells; ++c) {
        EXPECT_EQ(r.chip.dataCell(c), (c * 37 + 11) & 0xFF) << "cell " << c;
    }
}

TEST_P(DriverOnChip, ConfigurationSpaceKeepsIdsAndTheConfigurationWordOnly) {
    SimRig& r = *rig;
    r.enter();
    r.loadConfiguration();
    EXPECT_EQ(r.chip.addressCounter(), kConfigBase);
    for (uint32_t k = 0; k < 16; ++k) {
        r.program(kLoadProgram, static_cast<uint16_t>(0x3FF0 | k));
        r.increment();
    }
    r.leave();
    r.enter();
    r.loadConfiguration();
    for (uint32_t k = 0; k < 16; ++k) {
        const bool kept = k < 4 || k == 7;
        const int32_t other = k == 6 ? deviceIdWord(GetParam()) : 0;
        EXPECT_EQ(r.read(kReadProgram), kept ? static_cast<int32_t>(0x3FF0 | k) : other)
            << "word 0x" << std::hex << (kConfigBase + k);
        r.increment();
    }
    r.leave();
    // Program memory is not touched by writes in the configuration space.
    EXPECT_EQ(r.chip.programWord(0), kErasedWord);
}

TEST_P(DriverOnChip, AnErasedChipReadsAllOnesAndZerosWhereNothingIsImplemented) {
    SimRig& r = *rig;
    r.enter();
    EXPECT_EQ(r.read(kReadProgram), 0x3FFF);
    EXPECT_EQ(r.read(kReadData), 0xFF);
    r.loadConfiguration();
    for (uint32_t k = 0; k < 16; ++k) {
        const bool implemented = k < 4 || k == 7;
        const int32_t other = k == 6 ? deviceIdWord(GetParam()) : 0;
        EXPECT_EQ(r.read(kReadProgram), implemented ? 0x3FFF : other) << "word " << k;
        r.increment();
    }
    r.leave();
}

// Code protection keeps both memories from the programmer: they read as
// zeros and take no writes; the configuration word still reads.
TEST_P(DriverOnChip, ConfigurationBit4ClearKeepsProgramAndDataMemoryFromTheProgrammer) {
    SimRig& r = *rig;
    r.chip.setProgramWord(0, 0x1234);
    r.chip.setDataCell(0, 0x5A);
    r.chip.setConfigWord(kConfigWordAddress, 0x3FEF);
    ASSERT_TRUE(r.chip.codeProtected());
    r.enter();
    EXPECT_EQ(r.read(kReadProgram), 0);
    r.program(kLoadProgram, 0x0777);  // ignored
    EXPECT_EQ(r.read(kReadData), 0x00);
    r.program(kLoadData, 0x00A5);  // ignored
    r.loadConfiguration();
    r.increment(7);
    EXPECT_EQ(r.read(kReadProgram), 0x3FEF);
    r.leave();
    EXPECT_EQ(r.chip.programWord(0), 0x1234);
    EXPECT_EQ(r.chip.dataCell(0), 0x5A);
}

TEST_P(DriverOnChip, TheProtectEraseSequenceBlanksAProtectedChip) {
    SimRig& r = *rig;
    for (uint32_t i = 0; i < r.chip.programWords(); ++i) {
        r.chip.setProgramWord(i, patternWord(i));
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        r.chip.setDataCell(c, static_cast<uint8_t>(c));
    }
    r.chip.setConfigWord(kConfigWordAddress, 0x0000);
    r.enter();
    r.eraseSequence();
    r.leave();
    EXPECT_FALSE(r.chip.codeProtected());
    EXPECT_EQ(r.chip.configWord(kConfigWordAddress), kErasedWord);
    for (uint32_t i = 0; i < r.chip.programWords(); ++i) {
        ASSERT_EQ(r.chip.programWord(i), kErasedWord) << "word " << i;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(r.chip.dataCell(c), kErasedCell) << "cell " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(AllChips, DriverOnChip,
                         ::testing::Values(ChipKind::PIC16C84, ChipKind::PIC16F84,
                                           ChipKind::PIC16F83, ChipKind::PIC16F84A),
                         [](const auto& info) {
                             return std::string("PIC") + chipName(info.param);
                         });

class DriverOn16F84 : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(r.chip.violations().empty()) << violationsText(r.chip); }
    SimRig r;
};

TEST_F(DriverOn16F84, TheProtectEraseAwayFromTheConfigurationWordErasesNothing) {
    r.chip.setProgramWord(0, 0x1234);
    r.chip.setConfigWord(kConfigWordAddress, 0x3FEF);
    r.enter();
    r.loadConfiguration();
    r.increment(6);  // 0x2006, one short
    sendCommand(r.s, 1);
    sendCommand(r.s, 7);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(kProgrammingWaitMs);
    r.leave();
    EXPECT_TRUE(r.chip.codeProtected());
    EXPECT_EQ(r.chip.programWord(0), 0x1234);
}

TEST_F(DriverOn16F84, BulkErasesClearTheirOwnMemory) {
    struct Case {
        uint8_t command;
        bool protectedChip;
        bool programErased;
        bool dataErased;
    };
    const Case cases[] = {
        {9, false, true, false},
        {9, true, false, false},  // a protected chip needs the protect erase
        {11, false, false, true},
        {11, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "command " << int(c.command) << " protected " << c.protectedChip);
        r.chip.setProgramWord(3, 0x0042);
        r.chip.setDataCell(3, 0x42);
        r.chip.setConfigWord(kConfigWordAddress, c.protectedChip ? 0x3FEF : 0x3FFF);
        r.enter();
        // Each bulk erase starts with a Load Data of all ones for its memory.
        sendCommand(r.s, c.command == 9 ? kLoadProgram : kLoadData);
        sendDataWord(r.s, 0x3FFF);
        sendCommand(r.s, c.command);
        sendCommand(r.s, kBeginProgramming);
        r.clock.sleepMs(kProgrammingWaitMs);
        r.leave();
        EXPECT_EQ(r.chip.programWord(3), c.programErased ? kErasedWord : 0x0042);
        EXPECT_EQ(r.chip.dataCell(3), c.dataErased ? kErasedCell : 0x42);
        EXPECT_EQ(r.chip.configWord(kConfigWordAddress), c.protectedChip ? 0x3FEF : 0x3FFF);
    }
}

TEST_F(DriverOn16F84, UnknownCommandsChangeNothing) {
    r.chip.setProgramWord(0, 0x0AAA);
    r.chip.setProgramWord(1, 0x1555);
    r.enter();
    for (uint8_t command : {10, 12, 13, 31, 32, 63}) {
        sendCommand(r.s, command);
    }
    EXPECT_EQ(r.chip.addressCounter(), 0u);
    EXPECT_EQ(r.read(kReadProgram), 0x0AAA);
    r.leave();
    EXPECT_EQ(r.chip.programWord(0), 0x0AAA);
    EXPECT_EQ(r.chip.programWord(1), 0x1555);
}

TEST_F(DriverOn16F84, EnteringProgrammingModeStartsAtAddressZeroWithNothingLoaded) {
    r.chip.setProgramWord(0, 0x0001);
    r.enter();
    r.increment(5);
    sendCommand(r.s, kLoadProgram);
    sendDataWord(r.s, 0x2222);
    r.leave();
    EXPECT_FALSE(r.chip.inProgrammingMode());
    r.enter();
    EXPECT_TRUE(r.chip.inProgrammingMode());
    EXPECT_EQ(r.chip.addressCounter(), 0u);
    // Begin Programming without a load since entry writes nothing.
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(kProgrammingWaitMs);
    EXPECT_EQ(r.read(kReadProgram), 0x0001);
    r.leave();
}

TEST_F(DriverOn16F84, TheCounterStaysInTheConfigurationSpaceAndWrapsThere) {
    r.enter();
    r.loadConfiguration();
    r.increment(0x1FFF);
    EXPECT_EQ(r.chip.addressCounter(), 0x3FFFu);
    r.increment();
    EXPECT_EQ(r.chip.addressCounter(), kConfigBase);
    r.leave();
}

TEST(UnimplementedLocations, KeepWhatIsWrittenWhenTheSwitchIsOff) {
    ChipModelSwitches switches;
    switches.unimplementedConfigReadsZero = false;
    SimRig r(ChipKind::PIC16F84, switches);
    r.enter();
    r.loadConfiguration();
    r.increment(4);
    EXPECT_EQ(r.read(kReadProgram), 0x3FFF);
    r.program(kLoadProgram, 0x0444);
    r.increment(4);  // 0x2008
    r.program(kLoadProgram, 0x0888);
    r.leave();
    EXPECT_EQ(r.chip.configWord(0x2004), 0x0444);
    EXPECT_EQ(r.chip.configWord(0x2008), 0x0888);
    EXPECT_TRUE(r.chip.violations().empty()) << violationsText(r.chip);
}

TEST(ProtectedCode, ReadsAndWritesWhenTheSwitchIsOff) {
    ChipModelSwitches switches;
    switches.protectedCodeReadsZero = false;
    SimRig r(ChipKind::PIC16F84, switches);
    r.chip.setConfigWord(kConfigWordAddress, 0x3FEF);
    r.enter();
    r.program(kLoadProgram, 0x0321);
    EXPECT_EQ(r.read(kReadProgram), 0x0321);
    r.leave();
    EXPECT_TRUE(r.chip.codeProtected());
}

TEST(ReadTiming, TheChipDrivesFromTheSecondRisingEdgeToTheSixteenth) {
    SimRig r;
    r.chip.setProgramWord(0, 0x0000);
    r.enter();
    sendCommand(r.s, kReadProgram);
    for (int clock = 1; clock <= 16; ++clock) {
        clockHigh(r.adapter);
        r.clock.tick();
        // Word 0 reads as zeros: a low line is the chip driving it.
        const bool driving = clock >= 2 && clock <= 15;
        EXPECT_EQ(r.chip.dataLine(), !driving) << "clock " << clock;
        clockLow(r.adapter);
        r.clock.tick();
    }
    EXPECT_TRUE(r.chip.dataLine());
    r.leave();
    EXPECT_TRUE(r.chip.violations().empty()) << violationsText(r.chip);
}

TEST(LineLog, ShowsEachBitOnTheDataLineAtItsFallingEdge) {
    SimRig r;
    r.enter();
    r.chip.clearLineLog();
    const uint64_t start = r.clock.nowNs();
    sendCommand(r.s, 0x2B);  // 101011: bits 1,1,0,1,0,1 from the lowest
    std::string bits;
    bool data = false;
    uint64_t lastRise = 0;
    for (const LineChange& change : r.chip.lineLog()) {
        EXPECT_GE(change.ns, start);
        if (change.line == 'D') {
            data = change.level;
        } else if (change.line == 'C' && change.level) {
            if (lastRise != 0) {
                EXPECT_EQ(change.ns - lastRise, 3 * kTickNs);
            }
            lastRise = change.ns;
        } else if (change.line == 'C') {
            bits += data ? '1' : '0';
        }
    }
    EXPECT_EQ(bits, "110101");

    r.chip.setLineLogging(false);
    r.chip.clearLineLog();
    sendCommand(r.s, kIncrement);
    EXPECT_TRUE(r.chip.lineLog().empty());
    r.chip.setLineLogging(true);
    r.clock.tick();
    r.leave();
    bool leftVpp = false;
    for (const LineChange& change : r.chip.lineLog()) {
        EXPECT_EQ(change.ns, r.clock.nowNs());
        leftVpp = leftVpp || (change.line == 'M' && !change.level);
    }
    EXPECT_TRUE(leftVpp);
}

TEST(LineLog, KeepsOnlyTheNewestChanges) {
    EmulatedChip chip;
    uint64_t ns = 0;
    for (size_t i = 0; i < kLineLogLimit + 10; ++i) {
        chip.setPins(MclrLevel::Vcc, i % 2 == 0, false, ns += 1000);
    }
    EXPECT_LE(chip.lineLog().size(), kLineLogLimit);
    EXPECT_EQ(chip.lineLog().back().ns, ns);
}

}  // namespace
}  // namespace burnet::sim::test
