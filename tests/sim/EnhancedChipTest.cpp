// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated enhanced mid-range chip's rules, each shown by a driver that
// breaks it, and the family's host algorithm end to end through the line
// driver and the emulated printer-port adapter.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "chip/families/EnhancedFastWrite.h"
#include "sim/EnhancedRig.h"
#include "sim/families/EnhancedChipText.h"

namespace burnet::sim {
namespace {

using test::EnhancedRig;

constexpr uint64_t kBitNs = 2000;  // a clock half period of 1 us, data set 0.5 us ahead

// Drives the model's pins with ns resolution, as a careful host would.
struct Pins {
    EnhancedChipModel& chip;
    uint64_t ns = 1000;
    MclrLevel mclr = MclrLevel::Gnd;

    void at(MclrLevel level) {
        mclr = level;
        chip.setPins(mclr, false, false, ns);
    }
    void wait(uint64_t more) {
        ns += more;
        chip.settle(ns);
    }
    void clockBit(std::optional<bool> data) {
        chip.setPins(mclr, false, data, ns);
        ns += kBitNs / 4;
        chip.setPins(mclr, true, data, ns);
        ns += kBitNs / 2;
        chip.setPins(mclr, false, data, ns);
        ns += kBitNs / 4;
    }
    void key(uint32_t key, int clocks = 33) {
        wait(300000);
        for (int i = 0; i < clocks; ++i) {
            clockBit(i < 32 ? ((key >> i) & 1) != 0 : false);
        }
    }
    void command(uint8_t c) {
        for (int i = 0; i < 6; ++i) {
            clockBit(((c >> i) & 1) != 0);
        }
        wait(2000);
    }
    void load(uint8_t c, uint16_t word) {
        command(c);
        const uint32_t frame = uint32_t{word & 0x3FFFu} << 1;
        for (int i = 0; i < 16; ++i) {
            clockBit(((frame >> i) & 1) != 0);
        }
        wait(2000);
    }
    uint16_t read(uint8_t c) {
        command(c);
        uint16_t value = 0;
        for (int i = 0; i < 16; ++i) {
            clockBit(std::nullopt);
            if (i >= 1 && i <= 14 && chip.dataLine()) {
                value |= static_cast<uint16_t>(1u << (i - 1));
            }
        }
        wait(2000);
        return value;
    }
    void increment(int times = 1) {
        for (int i = 0; i < times; ++i) {
            command(kEnhancedIncrement);
        }
    }
};

bool saw(const EnhancedChipModel& chip, const std::string& part) {
    for (const TimingViolation& v : chip.violations()) {
        if (v.what.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

const EnhancedChip& facts(const char* name) {
    return *findEnhancedChip(name);
}

uint32_t reversed(uint32_t value) {
    uint32_t out = 0;
    for (int i = 0; i < 32; ++i) {
        out |= ((value >> i) & 1u) << (31 - i);
    }
    return out;
}

// ---- entry ----

TEST(EnhancedRules, OnlyTheKeyLsbFirstWithLvpSetAndA33rdClockEnters) {
    struct Case {
        const char* what;
        uint32_t key;
        int clocks;
        bool lvp;
        bool enters;
    };
    const Case cases[] = {
        {"MCHP, LSb first, 33 clocks", 0x4D434850, 33, true, true},
        {"MCHP, 32 clocks only", 0x4D434850, 32, true, false},
        {"MCHP sent MSb first", reversed(0x4D434850), 33, true, false},
        {"one bit wrong", 0x4D434851, 33, true, false},
        {"LVP clear", 0x4D434850, 33, false, false},
    };
    for (const Case& c : cases) {
        EnhancedChipModel chip(facts("PIC16F1847"));
        if (!c.lvp) {
            chip.setConfigWord(kEnhancedConfig2Address, 0x1FFF);
        }
        Pins pins{chip};
        pins.at(MclrLevel::Gnd);
        pins.key(c.key, c.clocks);
        EXPECT_EQ(chip.inProgrammingMode(), c.enters) << c.what;
        EXPECT_EQ(chip.inLowVoltageMode(), c.enters) << c.what;
    }
}

TEST(EnhancedRules, KeyModeEndsWhenMclrLeavesLow) {
    EnhancedChipModel chip(facts("PIC12F1840"));
    Pins pins{chip};
    pins.at(MclrLevel::Gnd);
    pins.key(0x4D434850);
    ASSERT_TRUE(chip.inProgrammingMode());
    pins.at(MclrLevel::Vcc);
    EXPECT_FALSE(chip.inProgrammingMode());
}

TEST(EnhancedRules, VppAboveNineVoltsIsAViolation) {
    for (const uint16_t mv : {uint16_t{9000}, uint16_t{13000}}) {
        EnhancedChipModel chip(facts("PIC16F1825"));
        chip.setVppMv(mv);
        Pins pins{chip};
        pins.at(MclrLevel::Vpp);
        EXPECT_TRUE(chip.inProgrammingMode());
        EXPECT_EQ(saw(chip, "above the 9.0 V VIHH maximum"), mv > 9000) << mv;
    }
}

TEST(EnhancedRules, AClockWithinTenthOfVppTakesNothing) {
    EnhancedChipModel chip(facts("PIC16F1825"));
    chip.setVppMv(9000);
    Pins pins{chip};
    pins.at(MclrLevel::Vpp);
    pins.wait(50000);  // 50 us of the 250 us
    pins.load(kEnhancedLoadProgram, 0x0123);
    pins.command(kEnhancedBeginInternal);
    pins.wait(3000000);
    EXPECT_TRUE(saw(chip, "TENTH"));
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
}

// ---- programming ----

struct EnteredChip {
    explicit EnteredChip(const char* name) : chip(facts(name)) {
        pins.at(MclrLevel::Gnd);
        pins.key(0x4D434850);
    }
    EnhancedChipModel chip;
    Pins pins{chip};
};

TEST(EnhancedRules, ABeginPassesTheLoadedLatchesIntoTheRowOfTheCounter) {
    // DS41390C section 5.0: on the 16F1827, loads at 0002h-0009h end in
    // 0008h-000Fh.
    EnteredChip e("PIC16F1827");
    e.pins.increment(2);
    for (uint16_t a = 2; a <= 9; ++a) {
        e.pins.load(kEnhancedLoadProgram, static_cast<uint16_t>(0x1000 + a));
        if (a < 9) {
            e.pins.increment();
        }
    }
    e.pins.command(kEnhancedBeginInternal);
    e.pins.wait(2500000);
    EXPECT_TRUE(e.chip.violations().empty());
    for (uint32_t a = 0; a < 8; ++a) {
        EXPECT_EQ(e.chip.programWord(a), 0x3FFF) << a;
    }
    EXPECT_EQ(e.chip.programWord(8), 0x1008);
    EXPECT_EQ(e.chip.programWord(9), 0x1009);
    EXPECT_EQ(e.chip.programWord(10), 0x1002);
    EXPECT_EQ(e.chip.programWord(15), 0x1007);
}

TEST(EnhancedRules, ProgrammingDoesNotEraseAWord) {
    EnteredChip e("PIC12F1822");
    e.chip.setProgramWord(0, 0x3C3C);
    e.pins.load(kEnhancedLoadProgram, 0x0FF0);
    e.pins.command(kEnhancedBeginInternal);
    e.pins.wait(2500000);
    EXPECT_EQ(e.chip.programWord(0), 0x3C3C & 0x0FF0);
}

TEST(EnhancedRules, ACycleCutShortIsAViolationAndSpoilsTheWord) {
    EnteredChip e("PIC16F1847");
    e.pins.load(kEnhancedLoadProgram, 0x0155);
    e.pins.command(kEnhancedBeginInternal);
    e.pins.wait(1000000);  // 1 ms of the 2.5 ms
    e.pins.increment();
    EXPECT_TRUE(saw(e.chip, "cut short"));
    EXPECT_NE(e.chip.programWord(0), 0x0155);
}

TEST(EnhancedRules, ABeginWithNothingLoadedIsAViolation) {
    EnteredChip e("PIC16F1847");
    e.pins.command(kEnhancedBeginInternal);
    e.pins.wait(3000000);
    EXPECT_TRUE(saw(e.chip, "nothing loaded"));
}

TEST(EnhancedRules, BulkEraseLeavesTheCalibrationWordsAndAWriteToThemIsAViolation) {
    EnteredChip e("PIC16F1825");
    const uint16_t cal1 = e.chip.calibrationWord(0);
    const uint16_t cal2 = e.chip.calibrationWord(1);
    e.chip.setProgramWord(5, 0x0000);
    e.chip.setConfigWord(0x8001, 0x0000);
    e.pins.load(kEnhancedLoadConfiguration, 0x3FFF);
    e.pins.command(kEnhancedBulkEraseProgram);
    e.pins.wait(5000000);
    EXPECT_EQ(e.chip.programWord(5), 0x3FFF);
    EXPECT_EQ(e.chip.configWord(0x8001), 0x3FFF);
    EXPECT_EQ(e.chip.calibrationWord(0), cal1);
    EXPECT_EQ(e.chip.calibrationWord(1), cal2);
    EXPECT_TRUE(e.chip.violations().empty());

    // A driver that goes on to 8009h and programs it.
    e.pins.increment(9);
    e.pins.load(kEnhancedLoadProgram, 0x0000);
    e.pins.command(kEnhancedBeginInternal);
    e.pins.wait(5000000);
    EXPECT_TRUE(saw(e.chip, "calibration word at 8009h"));
    EXPECT_NE(e.chip.calibrationWord(0), cal1);
}

TEST(EnhancedRules, BulkEraseAbove8008hIsAViolationAndErasesNothing) {
    EnteredChip e("PIC16F1825");
    e.chip.setProgramWord(0, 0x0000);
    e.pins.load(kEnhancedLoadConfiguration, 0x3FFF);
    e.pins.increment(9);
    e.pins.command(kEnhancedBulkEraseProgram);
    e.pins.wait(5000000);
    EXPECT_TRUE(saw(e.chip, "above 8008h"));
    EXPECT_EQ(e.chip.programWord(0), 0x0000);
}

TEST(EnhancedRules, CodeProtectionHidesMemoriesUntilABulkErase) {
    EnteredChip e("PIC12F1840");
    e.chip.setProgramWord(0, 0x0ABC);
    e.chip.setDataCell(0, 0x5A);
    e.chip.setConfigWord(kEnhancedConfig1Address, 0x3FFF & ~(kEnhancedCpBit | kEnhancedCpdBit));
    EXPECT_EQ(e.pins.read(kEnhancedReadProgram), 0x0000);
    EXPECT_EQ(e.pins.read(kEnhancedReadData), 0x0000);
    // Writes and the data erase are refused.
    e.pins.load(kEnhancedLoadProgram, 0x0000);
    e.pins.command(kEnhancedBeginInternal);
    e.pins.wait(2500000);
    e.pins.command(kEnhancedBulkEraseData);
    e.pins.wait(5000000);
    EXPECT_EQ(e.chip.programWord(0), 0x0ABC);
    EXPECT_EQ(e.chip.dataCell(0), 0x5A);
    // The program memory's bulk erase takes both, with the protection.
    e.pins.command(kEnhancedBulkEraseProgram);
    e.pins.wait(5000000);
    EXPECT_FALSE(e.chip.codeProtected());
    EXPECT_EQ(e.pins.read(kEnhancedReadProgram), 0x3FFF);
    EXPECT_EQ(e.pins.read(kEnhancedReadData), 0x00FF);
}

TEST(EnhancedRules, LvpCannotBeClearedByTheKey) {
    EnteredChip e("PIC16F1847");
    e.pins.load(kEnhancedLoadConfiguration, 0x3FFF);
    e.pins.increment(8);
    e.pins.load(kEnhancedLoadProgram, 0x1FFF);
    e.pins.command(kEnhancedBeginInternal);
    e.pins.wait(5000000);
    EXPECT_EQ(e.chip.configWord(kEnhancedConfig2Address) & kEnhancedLvpBit, kEnhancedLvpBit);
}

TEST(EnhancedRules, CounterWrapsAndResetAddressGoesBackToZero) {
    EnteredChip e("PIC16F1847");
    e.pins.load(kEnhancedLoadConfiguration, 0x3FFF);
    EXPECT_EQ(e.chip.addressCounter(), 0x8000u);
    e.pins.increment(6);
    EXPECT_EQ(e.pins.read(kEnhancedReadProgram), 0x1480 | facts("PIC16F1847").emulatedRevision);
    e.pins.command(kEnhancedResetAddress);
    EXPECT_EQ(e.chip.addressCounter(), 0u);
}

// ---- the memory a sim:FILE keeps ----

TEST(EnhancedChipText, KeepsEveryMemoryAndRefusesATextNotTheChips) {
    EnhancedChipModel chip(facts("PIC16F1825"));
    chip.setProgramWord(0x1FFF, 0x3456);
    chip.setConfigWord(0x8002, 0x0012);
    chip.setConfigWord(kEnhancedConfig1Address, 0x3F7F);
    chip.setDataCell(255, 0x42);
    const std::string text = enhancedChipText(chip);

    EnhancedChipModel again(facts("PIC16F1825"));
    again.setConfigWord(kEnhancedCalibration1Address, 0x0000);
    std::string error;
    ASSERT_TRUE(loadEnhancedChipText(text, again, error)) << error;
    EXPECT_EQ(again.programWord(0x1FFF), 0x3456);
    EXPECT_EQ(again.configWord(0x8002), 0x0012);
    EXPECT_TRUE(again.codeProtected());
    EXPECT_EQ(again.dataCell(255), 0x42);
    EXPECT_EQ(again.calibrationWord(0), chip.calibrationWord(0));

    struct Case {
        const char* what;
        std::string text;
    };
    const size_t data = text.find("data\n");
    const Case broken[] = {
        {"another chip", enhancedChipText(EnhancedChipModel(facts("PIC16F1847")))},
        {"cut short", text.substr(0, text.size() / 2)},
        {"no data section", text.substr(0, data)},
        {"a cell past 8 bits", text.substr(0, data + 5) + "4000" + text.substr(data + 9)},
        {"not hex", text.substr(0, data + 5) + "00G0" + text.substr(data + 9)},
        {"empty", ""},
    };
    for (const Case& c : broken) {
        EnhancedChipModel target(facts("PIC16F1825"));
        target.setProgramWord(0, 0x0777);
        EXPECT_FALSE(loadEnhancedChipText(c.text, target, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(target.programWord(0), 0x0777) << c.what;
    }
}

// ---- the family's host algorithm, end to end ----

EnhancedImage patterned(const EnhancedChip& chip) {
    EnhancedImage image = erasedEnhancedImage(chip);
    for (uint32_t a = 0; a < image.program.size(); ++a) {
        image.program[a] = static_cast<uint16_t>((a * 0x1D3 + 0x2A) & 0x3FFF);
    }
    image.ids = {0x0001, 0x0002, 0x0003, 0x0004};
    image.config1 = 0x3FE4;  // INTOSC, WDT off; neither protection
    image.config2 = 0x3EFF;  // PLL off, LVP on
    for (uint32_t c = 0; c < image.data.size(); ++c) {
        image.data[c] = static_cast<uint8_t>(c ^ 0xA5);
    }
    return image;
}

class EnhancedFamily : public ::testing::TestWithParam<const char*> {};

TEST_P(EnhancedFamily, KeyWriteVerifiesReadsBackAndKeepsTheCalibration) {
    EnhancedRig rig(GetParam());
    const EnhancedImage image = patterned(rig.facts);
    const MclrWaits entry = enhancedEntry(true);
    EnhancedIdentity before;
    ASSERT_TRUE(readEnhancedIdentity(rig.s, entry, before));
    EXPECT_EQ(before.deviceId & 0x3FE0, rig.facts.deviceId.value);

    ASSERT_TRUE(writeEnhanced(rig.s, rig.facts, image, entry)) << rig.ui.boxTexts().front();
    EnhancedImage back;
    ASSERT_TRUE(readEnhanced(rig.s, rig.facts, back, entry));
    EXPECT_EQ(back.program, image.program);
    EXPECT_EQ(back.ids, image.ids);
    EXPECT_EQ(back.config1, image.config1);
    EXPECT_EQ(back.config2 & 0x3713, image.config2 & 0x3713);
    EXPECT_EQ(back.data, image.data);

    ASSERT_TRUE(eraseEnhanced(rig.s, rig.facts, entry));
    EXPECT_EQ(rig.model().programWord(rig.facts.programWords.value - 1), 0x3FFF);
    EnhancedIdentity after;
    ASSERT_TRUE(readEnhancedIdentity(rig.s, entry, after));
    EXPECT_EQ(after.calibration, before.calibration);
    EXPECT_EQ(rig.violationText(), "");
    EXPECT_FALSE(rig.mclrEverAtVpp());
    EXPECT_TRUE(rig.ui.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, EnhancedFamily,
                         ::testing::Values("PIC12F1840", "PIC16F1825", "PIC16F1847", "PIC12F1822",
                                           "PIC16F1823", "PIC16F1826", "PIC16F1827"));

// An emulated chip made for a row of the device table (sim:FILE,16F1847)
// is the family's model, with that row's figures from its chip file.
TEST(EnhancedTable, AnEmulatedChipOfATableRowIsTheFamilysModel) {
    const DeviceTable& table = builtInDevices();
    int found = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const DeviceEntry& row = table[i];
        SCOPED_TRACE(row.name);
        const EmulatedChip chip(static_cast<ChipKind>(i));
        ASSERT_EQ(chip.enhanced() != nullptr, row.enhanced != nullptr);
        if (row.enhanced == nullptr) {
            continue;
        }
        ++found;
        EXPECT_EQ(std::string(row.enhanced->name), std::string("PIC") + row.shortName);
        EXPECT_EQ(chip.enhanced()->facts().programWords.value, row.codeWords);
        EXPECT_EQ(chip.enhanced()->facts().deviceId.value, row.caps.deviceId);
        EXPECT_EQ(chip.enhanced()->facts().config2Mask.value, row.configWords[1].implemented);
        EXPECT_EQ(chip.enhanced()->calibrationWord(0), row.enhanced->emulatedCalibration1);
        EXPECT_EQ(row.calibration.wordAddress, kEnhancedCalibration1Address);
        EXPECT_EQ(row.calibration.wordCount, kEnhancedCalibrationWords);
        EXPECT_NE(std::string(row.enhanced->latchWords.source), "");
    }
    EXPECT_EQ(found, 7);
}

TEST(EnhancedHost, NineVoltsOnThePrinterPortIsRefusedBeforeMclrMoves) {
    EnhancedRig rig("PIC16F1847");
    EnhancedIdentity id;
    EXPECT_FALSE(readEnhancedIdentity(rig.s, enhancedEntry(false), id));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxTexts()[0].find("VPP of 9 V"), std::string::npos);
    EXPECT_FALSE(rig.mclrEverAtVpp());
    EXPECT_TRUE(rig.chip.lineLog().empty() || rig.violationText().empty());
}

TEST(EnhancedHost, ADriverThatIgnoresTheNineVoltLimitIsCaught) {
    EnhancedRig rig("PIC16F1847");
    MclrWaits entry = enhancedEntry(false);
    entry.vppMv = 13000;  // what the printer-port adapter makes
    EnhancedIdentity id;
    readEnhancedIdentity(rig.s, entry, id);
    EXPECT_TRUE(rig.mclrEverAtVpp());
    EXPECT_NE(rig.violationText().find("above the 9.0 V"), std::string::npos);
}

TEST(EnhancedHost, AnotherChipInTheSocketIsNotWritten) {
    EnhancedRig rig("PIC16F1827");
    rig.model().setProgramWord(0, 0x0123);
    const EnhancedChip& wanted = facts("PIC16F1847");
    EXPECT_FALSE(writeEnhanced(rig.s, wanted, patterned(wanted), enhancedEntry(true)));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxTexts()[0].find("a PIC16F1827"), std::string::npos);
    EXPECT_EQ(rig.model().programWord(0), 0x0123);
}

TEST(EnhancedHost, AWordThatDoesNotReadBackStopsTheWriteAndLeavesProgrammingMode) {
    EnhancedRig rig("PIC16F1826");
    const EnhancedImage image = patterned(rig.facts);
    bool tied = false;
    EXPECT_FALSE(
        writeEnhanced(rig.s, rig.facts, image, enhancedEntry(true), [&](uint32_t, uint32_t) {
            if (!tied) {
                rig.adapter.tieDataLine(false);
                tied = true;
            }
        }));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxTexts()[0].find("Verify error in program memory at 0x0000"),
              std::string::npos)
        << rig.ui.boxTexts()[0];
    EXPECT_FALSE(rig.chip.inProgrammingMode());
    EXPECT_EQ(rig.s.sessionFailed, 1);
}

TEST(EnhancedHost, AChipWhoseCalibrationChangedFailsTheWrite) {
    // A broken chip (or driver) is reported: the calibration word read after
    // the Write differs from the one read before.
    EnhancedRig rig("PIC16F1825");
    const EnhancedImage image = patterned(rig.facts);
    bool spoiled = false;
    rig.chip.clearViolations();
    EXPECT_TRUE(writeEnhanced(rig.s, rig.facts, image, enhancedEntry(true),
                              [&](uint32_t, uint32_t position) {
                                  if (!spoiled && position > 1000) {
                                      rig.model().setConfigWord(kEnhancedCalibration1Address, 0);
                                      spoiled = true;
                                  }
                              }) == false);
    ASSERT_FALSE(rig.ui.boxes.empty());
    EXPECT_NE(rig.ui.boxTexts().back().find("calibration word at 0x8009"), std::string::npos);
}

// ---- write --fast by rows ----

// The chip holds image; then the file changes as the case says.
struct FastCase {
    const char* what;
    const char* chip;
    void (*change)(EnhancedImage&);
    bool bulkErase;  // the whole chip must be erased for it
};

const FastCase kFastCases[] = {
    {"a word's bits cleared: programmed over", "PIC16F1825",
     [](EnhancedImage& i) { i.program[0x123] &= 0x0F0F; }, false},
    {"a word's bit set: its row erased", "PIC16F1825",
     [](EnhancedImage& i) { i.program[0x123] |= 0x2000; }, false},
    {"the user IDs and a cell", "PIC16F1827",
     [](EnhancedImage& i) {
         i.ids[2] = 0x0777;
         i.data[7] = 0x01;
     },
     false},
    {"the last word of the largest chip", "PIC16F1847",
     [](EnhancedImage& i) { i.program.back() &= 0x0001; }, false},
    {"a set bit where no document gives the row: the chip erased", "PIC16F1847",
     [](EnhancedImage& i) { i.program[0x40] |= 0x3FFF; }, true},
    {"a configuration word: the chip erased", "PIC12F1822",
     [](EnhancedImage& i) { i.config1 |= 0x0008; }, true},
};

TEST(EnhancedFastWrite, WritesOnlyWhatDiffersAndEndsHoldingTheFile) {
    for (const FastCase& c : kFastCases) {
        SCOPED_TRACE(c.what);
        EnhancedRig rig(c.chip);
        EnhancedImage image = patterned(rig.facts);
        ASSERT_TRUE(writeEnhanced(rig.s, rig.facts, image, enhancedEntry(true)));
        const uint16_t cal = rig.model().calibrationWord(0);
        c.change(image);
        const uint64_t sleptBefore = rig.clock.sleptMs();
        ASSERT_TRUE(fastWriteEnhanced(rig.s, rig.facts, image, enhancedFastEntry(true)))
            << (rig.ui.boxes.empty() ? "" : rig.ui.boxTexts().front());
        const uint64_t slept = rig.clock.sleptMs() - sleptBefore;
        EnhancedImage back;
        ASSERT_TRUE(readEnhanced(rig.s, rig.facts, back, enhancedFastEntry(true)));
        EXPECT_EQ(back.program, image.program);
        EXPECT_EQ(back.ids, image.ids);
        EXPECT_EQ(back.data, image.data);
        EXPECT_EQ(back.config1, image.config1);
        EXPECT_EQ(rig.model().calibrationWord(0), cal);
        EXPECT_EQ(rig.violationText(), "");
        // A bulk erase rewrites every row: far more than the few cycles of a change.
        EXPECT_EQ(slept > 500, c.bulkErase) << slept << " ms slept";
    }
}

}  // namespace
}  // namespace burnet::sim
