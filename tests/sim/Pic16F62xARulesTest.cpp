// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PIC16F627A, 16F628A and 16F648A keep to their own rules: a
// driver that breaks one of them (too short a wait, the other chips' erase,
// the erases in the wrong order) programs or erases nothing it meant to,
// while the driver that keeps to it does.

#include <gtest/gtest.h>

#include <string>

#include "SimRig.h"
#include "link/LineSequences.h"
#include "sim/EmulatedLinePins.h"

namespace burnet::sim::test {
namespace {

constexpr uint8_t kBulkEraseProgram = 9;
constexpr uint8_t kBulkEraseData = 11;
constexpr uint16_t kWord = 0x2A5C;
constexpr uint8_t kCell = 0x5A;
constexpr uint16_t kProtected = 0x1E10;  // CP (bit 13) and CPD (bit 8) clear

// Load, Begin Erase/Programming and a wait of waitMs, at the counter.
void programWaiting(SimRig& r, uint8_t load, uint16_t word, uint32_t waitMs) {
    sendCommand(r.s, load);
    sendDataWord(r.s, word);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(waitMs);
}

bool violated(const SimRig& r, const std::string& what) {
    for (const auto& v : r.chip.violations()) {
        if (v.what.find(what) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A chip with a program, its cells, ID words and configuration word set.
void fill(EmulatedChip& chip, uint16_t configWord) {
    for (uint32_t w = 0; w < chip.programWords(); ++w) {
        chip.setProgramWord(w, 0x0123);
    }
    for (uint32_t c = 0; c < chip.dataCells(); ++c) {
        chip.setDataCell(c, 0x11);
    }
    chip.setConfigWord(0x2000, 0x0456);
    chip.setConfigWord(0x2007, configWord);
}

TEST(Pic16F62xA, SizesDeviceIdsAndTheBitsTheConfigurationWordReadsAsOne) {
    struct Case {
        ChipKind kind;
        uint32_t words;
        uint32_t cells;
        uint16_t id;
    };
    const Case cases[] = {{ChipKind::PIC16F627A, 1024, 128, 0x1042},
                          {ChipKind::PIC16F628A, 2048, 128, 0x1062},
                          {ChipKind::PIC16F648A, 4096, 256, 0x1102}};
    for (const Case& c : cases) {
        SCOPED_TRACE(chipName(c.kind));
        SimRig r(c.kind);
        EXPECT_EQ(r.chip.programWords(), c.words);
        EXPECT_EQ(r.chip.dataCells(), c.cells);
        r.chip.setProgramWord(c.words - 1, 0x0777);
        r.chip.setDataCell(c.cells - 1, 0x77);
        r.enter();
        // The counter wraps on the chip's own size: word `words` is word 0.
        r.chip.setProgramWord(0, 0x3FFF);
        r.increment(c.words - 1);
        EXPECT_EQ(r.read(kReadProgram), 0x0777);
        r.increment();
        EXPECT_EQ(r.read(kReadProgram), 0x3FFF);  // word 0 again
        r.leave();
        r.enter();
        r.increment(c.cells - 1);
        EXPECT_EQ(r.read(kReadData), 0x77);
        r.loadConfiguration();
        r.increment(6);
        EXPECT_EQ(r.read(kReadProgram), c.id);
        r.increment();
        programWaiting(r, kLoadProgram, 0x0000, 4);
        EXPECT_EQ(r.read(kReadProgram), 0x1E00);  // bits 9-12 are not kept
        r.leave();
        EXPECT_TRUE(r.chip.violations().empty());
    }
}

// Bits 12-9 of the configuration word are not implemented: they read as 1
// (DS41196G) or, with the switch, as 0 (the data sheet), whatever is written
// and after the bulk erase; the implemented bits keep what is written.
TEST(Pic16F62xA, TheUnimplementedConfigurationBitsReadAsTheSwitchSays) {
    struct Case {
        bool gapsZero;
        uint16_t written;
        uint16_t read;
    };
    const Case cases[] = {
        {false, 0x0000, 0x1E00}, {false, 0x3FFF, 0x3FFF}, {false, 0x2155, 0x3F55},
        {true, 0x0000, 0x0000},  {true, 0x3FFF, 0x21FF},  {true, 0x3F55, 0x2155},
    };
    for (const ChipKind kind : {ChipKind::PIC16F627A, ChipKind::PIC16F628A, ChipKind::PIC16F648A}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(chipName(kind)) + (c.gapsZero ? " reading 0, " : ", ") +
                         std::to_string(c.written));
            SimRig r(kind, ChipModelSwitches{.configWordGapsReadZero = c.gapsZero});
            r.enter();
            r.loadConfiguration();
            r.increment(7);
            programWaiting(r, kLoadProgram, c.written, 4);
            EXPECT_EQ(r.read(kReadProgram), c.read);
            sendCommand(r.s, kBulkEraseProgram);
            r.clock.sleepMs(10);
            EXPECT_EQ(r.read(kReadProgram), c.gapsZero ? 0x21FF : 0x3FFF);
            r.leave();
            EXPECT_TRUE(r.chip.violations().empty());
        }
    }
}

// Program words take up to 4 ms, cells up to 6 ms (DS41196G's TPROG and
// TDPROG): 3 and 5 ms spoil them, 4 and 6 do not.
TEST(Pic16F62xA, AWaitShorterThanTheCycleSpoilsTheWordOrTheCell) {
    struct Case {
        uint8_t load;
        uint8_t read;
        uint16_t value;
        uint32_t waitMs;
        bool kept;
    };
    const Case cases[] = {
        {kLoadProgram, kReadProgram, kWord, 3, false},
        {kLoadProgram, kReadProgram, kWord, 4, true},
        {kLoadData, kReadData, kCell, 5, false},
        {kLoadData, kReadData, kCell, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.load) + " waiting " + std::to_string(c.waitMs) + " ms");
        SimRig r(ChipKind::PIC16F628A);
        r.enter();
        programWaiting(r, c.load, c.value, c.waitMs);
        const int32_t read = r.read(c.read);
        r.leave();
        EXPECT_EQ(read == c.value, c.kept) << std::hex << read;
        EXPECT_EQ(violated(r, "into the programming cycle"), !c.kept);
    }
}

// The protection erase of the PIC16F8X (1, 7, 8 at 0x2007) is no erase on
// these chips: program memory keeps its words.
TEST(Pic16F62xA, TheOtherChipsEraseLeavesTheProgram) {
    SimRig r(ChipKind::PIC16F628A);
    fill(r.chip, 0x3FFF);
    r.enter();
    r.eraseSequence();
    r.leave();
    EXPECT_EQ(r.chip.programWord(0), 0x0123);
    EXPECT_EQ(r.chip.dataCell(0), 0x11);
}

// Load Configuration, 9 and 11, 10 ms each: everything erased, protection
// lifted. Without Load Configuration a protected chip keeps its program;
// 11 before 9 leaves protected data; an erase cut short erases nothing.
TEST(Pic16F62xA, BulkErasesClearAProtectedChipOnlyInMicrochipsOrder) {
    struct Case {
        const char* name;
        bool loadConfiguration;
        bool dataFirst;
        uint32_t waitMs;
        bool programErased;
        bool dataErased;
    };
    const Case cases[] = {
        {"Load Configuration, 9, 11", true, false, 10, true, true},
        {"9 and 11 in program memory", false, false, 10, false, false},
        {"11 before 9", true, true, 10, true, false},
        {"9 cut short", true, false, 9, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig r(ChipKind::PIC16F628A);
        fill(r.chip, kProtected);
        ASSERT_TRUE(r.chip.codeProtected());
        r.enter();
        if (c.loadConfiguration) {
            r.loadConfiguration();
        }
        const uint8_t inOrder[] = {kBulkEraseProgram, kBulkEraseData};
        const uint8_t dataFirst[] = {kBulkEraseData, kBulkEraseProgram};
        for (uint8_t command : c.dataFirst ? dataFirst : inOrder) {
            sendCommand(r.s, command);
            r.clock.sleepMs(c.waitMs);
        }
        r.leave();
        EXPECT_EQ(violated(r, "into the programming cycle"), c.waitMs < 10);
        EXPECT_EQ(r.chip.programWord(5) == 0x3FFF, c.programErased);
        EXPECT_EQ(r.chip.configWord(0x2000) == 0x3FFF, c.programErased);
        EXPECT_EQ(r.chip.codeProtected(), !c.programErased);
        EXPECT_EQ(r.chip.dataCell(5) == 0xFF, c.dataErased);
    }
}

// A protected chip reads zeros and takes no writes; its configuration word
// takes other bits but cannot be written out of protection, only erased.
TEST(Pic16F62xA, ProtectionHoldsUntilTheBulkErase) {
    SimRig r(ChipKind::PIC16F648A);
    fill(r.chip, kProtected);
    r.enter();
    EXPECT_EQ(r.read(kReadProgram), 0x0000);
    EXPECT_EQ(r.read(kReadData), 0x00);
    programWaiting(r, kLoadProgram, kWord, 4);
    programWaiting(r, kLoadData, kCell, 6);
    r.loadConfiguration();
    r.increment(7);
    programWaiting(r, kLoadProgram, 0x3FFF, 4);
    EXPECT_EQ(r.read(kReadProgram), 0x1EFF);  // every bit set but CP and CPD
    r.leave();
    EXPECT_EQ(r.chip.programWord(0), 0x0123);
    EXPECT_EQ(r.chip.dataCell(0), 0x11);
    EXPECT_TRUE(r.chip.codeProtected());
    EXPECT_TRUE(r.chip.dataProtected());
}

// The pins an entry sets, in order, on their way to the emulated chip.
class RecordedPins final : public burnet::LinePins {
public:
    explicit RecordedPins(burnet::LinePins& target) : target_(target) {}
    void set(const burnet::PinLevels& levels) override {
        sets.push_back(levels);
        target_.set(levels);
    }
    bool readData() override { return target_.readData(); }
    std::vector<burnet::PinLevels> sets;

private:
    burnet::LinePins& target_;
};

// VPP before VDD on an adapter that switches the supply: MCLR low with the
// supply off, MCLR to Vpp, then the supply; the chip wakes up in programming
// mode. Without the order the supply is never touched.
TEST(Pic16F62xA, VppFirstEntryRaisesMclrBeforeTheSupply) {
    for (const bool vppFirst : {true, false}) {
        SCOPED_TRACE(vppFirst);
        SimRig r(ChipKind::PIC16F628A);
        EmulatedLinePins chipPins(r.chip, r.clock);
        RecordedPins pins(chipPins);
        burnet::MclrWaits waits = burnet::kStandardMclrWaits;
        waits.vppFirst = vppFirst;
        burnet::pinsEnterProgramMode(r.s, pins, waits);
        EXPECT_TRUE(r.chip.inProgrammingMode());
        bool supplyTouched = false;
        for (const burnet::PinLevels& levels : pins.sets) {
            supplyTouched = supplyTouched || levels.vdd.has_value();
        }
        EXPECT_EQ(supplyTouched, vppFirst);
        if (vppFirst) {
            ASSERT_EQ(pins.sets.size(), 3u);
            EXPECT_EQ(pins.sets[0].mclr, burnet::MclrDrive::Gnd);
            EXPECT_EQ(pins.sets[0].vdd, false);
            EXPECT_EQ(pins.sets[1].mclr, burnet::MclrDrive::Vpp);
            EXPECT_EQ(pins.sets[2].vdd, true);
        }
        burnet::pinsSendCommand(r.s, pins, kLoadConfiguration);
        burnet::pinsSendDataWord(r.s, pins, 0x3FFF);
        for (int i = 0; i < 6; ++i) {
            burnet::pinsSendCommand(r.s, pins, kIncrement);
        }
        burnet::pinsSendCommand(r.s, pins, kReadProgram);
        EXPECT_EQ(burnet::pinsReadDataWord(r.s, pins), 0x1062);
        EXPECT_TRUE(r.chip.violations().empty());
    }
}

}  // namespace
}  // namespace burnet::sim::test
