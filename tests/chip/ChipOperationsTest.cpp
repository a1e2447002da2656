// SPDX-License-Identifier: GPL-3.0-or-later
// The seven chip operations against the emulated chip behind the emulated
// printer-port adapter, through the real line driver, in virtual time.

#include <gtest/gtest.h>

#include "chip/ChipOperations.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "sim/EmulatedAdapter.h"
#include "sim/EmulatedChip.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using sim::ChipKind;

class ChipOperationsTest : public ::testing::Test {
protected:
    explicit ChipOperationsTest(ChipKind kind = ChipKind::PIC16F84) : chip(kind) {}

    VirtualClock clock;
    sim::EmulatedChip chip;
    sim::EmulatedAdapter adapter{chip, clock};
    PortBank ports{fixedPortOpener(adapter)};
    test::ScriptedUi ui;
    State s{clock, ports, ui};

    void SetUp() override { s.portAddress = 0x378; }

    void TearDown() override {
        for (const auto& v : chip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    // A recognisable image: every program word different, real ID words and a
    // configuration word (XT, watchdog on, power-up timer on, not protected).
    void fillImage(uint32_t words) {
        for (uint32_t w = 0; w < words; ++w) {
            s.image.putWord(codeOffset(w), (w * 0x2D + 0x1357) & 0x3FFF);
        }
        for (uint32_t k = 0; k < 16; ++k) {
            s.image.putWord(configOffset(0x2000 + k), 0);
        }
        for (uint32_t id = 0; id < 4; ++id) {
            s.image.putWord(configOffset(0x2000 + id), 0x0A + id);
        }
        s.image.putWord(configOffset(0x2007), 0x3FF5);
        for (uint32_t c = 0; c < kDataCells; ++c) {
            s.image.put(dataOffset(c), static_cast<uint8_t>(0xA5 ^ (c * 3)));
        }
    }

    void clearImage() {
        for (size_t i = 0; i < kImageSize; ++i) {
            s.image.put(i, 0);
        }
    }
};

TEST_F(ChipOperationsTest, FullImageWrittenReadsBackIdentical) {
    fillImage(1024);
    const auto written = s.image.snapshot();
    writeCode(s, 1024);
    writeData(s);
    writeConfig(s);
    ASSERT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(chip.programWord(0x3FF), (0x3FF * 0x2D + 0x1357) & 0x3FFF);
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF5);

    clearImage();
    readCode(s, 1024);
    readData(s);
    readConfig(s);
    ASSERT_EQ(s.sessionFailed, 0);
    const auto read = s.image.snapshot();
    for (size_t i = 0; i < kChipBytes; ++i) {
        ASSERT_EQ(read[i], written[i]) << "image byte " << i;
    }
    // Beyond the programmed block the configuration area holds what the chip
    // reads there.
    for (uint32_t a = 0x2010; a < 0x2080; ++a) {
        EXPECT_EQ(s.image.word(configOffset(a)), 0x0000) << a;
    }
    EXPECT_EQ(ui.lastStatus(), "Reading config complete...");
}

TEST_F(ChipOperationsTest, WriteCodeWaitsTheProgrammingTimeOfEveryWord) {
    fillImage(1024);
    writeCode(s, 1024);
    EXPECT_EQ(clock.sleptMs(), 1300u + 1024u * 12u);
}

TEST_F(ChipOperationsTest, EachOperationReportsItsProgress) {
    struct Case {
        const char* name;
        void (*run)(State&);
        uint16_t range;
        int32_t positions;  // 0, 16, ... below this
    };
    const Case cases[] = {
        {"write code", [](State& st) { writeCode(st, 1024); }, 1024, 1024},
        {"read code", [](State& st) { readCode(st, 1024); }, 1024, 1024},
        {"read data", readData, 64, 64},
        {"write data", writeData, 64, 64},
        {"read config", readConfig, 128, 128},
        {"write config", writeConfig, 16, 16},
        {"erase", eraseChip, 0, 0},
    };
    fillImage(1024);
    for (const auto& c : cases) {
        ui.progress.clear();
        c.run(s);
        std::vector<std::pair<uint16_t, int32_t>> expected;
        for (int32_t p = 0; p < c.positions; p += 16) {
            expected.emplace_back(c.range, p);
        }
        EXPECT_EQ(ui.progress, expected) << c.name;
    }
}

TEST_F(ChipOperationsTest, EachOperationPublishesItsStartAndCompletionTexts) {
    struct Case {
        void (*run)(State&);
        const char* start;
        const char* done;
    };
    const Case cases[] = {
        {eraseChip, "Chip erase procedure", "Chip erase procedure complete..."},
        {[](State& st) { readCode(st, 8); }, "Reading Code Area into Buffer...",
         "Reading Code complete..."},
        {[](State& st) { writeCode(st, 8); }, "Writing Buffer into Code Mem...",
         "Writing Code complete..."},
        {readData, "Reading Data Area into Buffer...", "Reading Data complete..."},
        {writeData, "Writing Buffer to Data Area...", "Writing Data complete..."},
        {readConfig, "Reading Configmem into Buffer...", "Reading config complete..."},
        {writeConfig, "Writing Configmem from Buffer...", "Writing config complete..."},
    };
    fillImage(1024);
    for (const auto& c : cases) {
        ui.statuses.clear();
        c.run(s);
        EXPECT_EQ(ui.statuses, (std::vector<std::string>{c.start, c.done}));
        EXPECT_STREQ(s.statusText, c.done);
        EXPECT_FALSE(chip.inProgrammingMode());
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ChipOperationsTest, ZeroWordsEnterAndLeaveWithoutACommand) {
    for (auto run : {+[](State& st) { readCode(st, 0); }, +[](State& st) { writeCode(st, 0); }}) {
        ui.statuses.clear();
        const uint64_t ticksBefore = clock.ticks();
        run(s);
        EXPECT_EQ(clock.ticks(), ticksBefore);
        EXPECT_EQ(ui.statuses.size(), 2u);
    }
}

TEST_F(ChipOperationsTest, VerifyErrorStopsAtTheFailingWord) {
    fillImage(1024);
    s.image.put(codeOffset(5), 0x40 | s.image.at(codeOffset(5)));  // bit 14 set
    const auto before = s.image.snapshot();
    writeCode(s, 1024);

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Verify error during code programming !!!\n\n");
    EXPECT_EQ(ui.boxes[0].title, "Burnet Error");
    EXPECT_EQ(ui.boxes[0].style, BoxStyle::Error);
    EXPECT_FALSE(ui.boxes[0].owned);
    EXPECT_EQ(s.linkTimeout, 1);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_FALSE(chip.inProgrammingMode());
    EXPECT_EQ(ui.lastStatus(), "Writing Buffer into Code Mem...");
    EXPECT_EQ(ui.progress, (std::vector<std::pair<uint16_t, int32_t>>{{1024, 0}}));
    EXPECT_EQ(s.image.snapshot(), before);

    for (uint32_t w = 0; w < 5; ++w) {
        EXPECT_EQ(chip.programWord(w), s.image.word(codeOffset(w))) << w;
    }
    EXPECT_EQ(chip.programWord(5), s.image.word(codeOffset(5)) & 0x3FFF);
    EXPECT_EQ(chip.programWord(6), 0x3FFF);
    EXPECT_TRUE(s.lastVerify.happened);
    EXPECT_EQ(s.lastVerify.address, 5u);
    EXPECT_EQ(s.lastVerify.expected, s.image.word(codeOffset(5)));
    EXPECT_EQ(s.lastVerify.read, s.image.word(codeOffset(5)) & 0x3FFF);
}

TEST_F(ChipOperationsTest, ConfigVerifyErrorUsesItsOwnText) {
    fillImage(1024);
    s.image.putWord(configOffset(0x2002), 0x8001);
    writeConfig(s);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Verify error during conf programming !!!\n\n");
    EXPECT_EQ(s.lastVerify.address, 0x2002u);
    EXPECT_EQ(ui.lastStatus(), "Writing Configmem from Buffer...");
}

TEST_F(ChipOperationsTest, UnimplementedConfigurationWordsFailTheirVerify) {
    // 0x2004-0x2006 hold nothing on the chip: a word other than what the chip
    // reads there cannot verify.
    fillImage(1024);
    s.image.putWord(configOffset(0x2005), 0x3FFF);
    writeConfig(s);
    EXPECT_EQ(s.lastVerify.address, 0x2005u);
    EXPECT_EQ(s.lastVerify.read, 0);
}

TEST_F(ChipOperationsTest, DataCellsKeepTheirFullValueAndNeighbours) {
    for (uint32_t c = 0; c < kDataCells; ++c) {
        chip.setDataCell(c, static_cast<uint8_t>(c == 7 ? 0xA5 : c == 8 ? 0x7F : c));
    }
    for (size_t i = kChipBytes; i < kImageSize; ++i) {
        s.image.put(i, 0x5A);
    }
    readData(s);
    EXPECT_EQ(s.image.at(dataOffset(7)), 0xA5);
    EXPECT_EQ(s.image.at(dataOffset(8)), 0x7F);
    EXPECT_EQ(s.image.at(kChipBytes), 0x5A);
}

TEST_F(ChipOperationsTest, ReadConfigFillsExactlyTheConfigurationArea) {
    for (size_t i = 0; i < kImageSize; ++i) {
        s.image.put(i, 0x77);
    }
    readConfig(s);
    for (size_t i = 0; i < kImageSize; ++i) {
        const bool inConfig = i >= kConfigArea && i < kDataArea;
        if (!inConfig) {
            ASSERT_EQ(s.image.at(i), 0x77) << i;
        }
    }
    EXPECT_EQ(s.image.at(kConfigWordHigh), 0x3F);  // an erased chip's 0x3FFF
    EXPECT_EQ(s.image.at(kConfigWordLow), 0xFF);
}

TEST_F(ChipOperationsTest, EraseBlanksACodeProtectedChip) {
    fillImage(1024);
    s.image.putWord(configOffset(0x2007), 0x000D);  // every CP bit clear: protected
    writeCode(s, 1024);
    writeData(s);
    writeConfig(s);
    ASSERT_EQ(s.sessionFailed, 0);
    ASSERT_TRUE(chip.codeProtected());

    clearImage();
    readCode(s, 4);
    EXPECT_EQ(s.image.word(codeOffset(1)), 0x0000);  // protected code reads as zero

    const auto before = s.image.snapshot();
    ui.progress.clear();
    eraseChip(s);
    EXPECT_EQ(s.image.snapshot(), before);
    EXPECT_TRUE(ui.progress.empty());
    EXPECT_FALSE(chip.codeProtected());
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(chip.programWord(w), 0x3FFF) << w;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(chip.dataCell(c), 0xFF) << c;
    }
    EXPECT_EQ(chip.configWord(0x2007), 0x3FFF);

    readCode(s, 1024);
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(s.image.word(codeOffset(w)), 0x3FFF) << w;
    }
}

TEST_F(ChipOperationsTest, ProtectionIsLiftedOnlyByTheErase) {
    fillImage(1024);
    s.image.putWord(configOffset(0x2007), 0x000D);  // protected
    writeConfig(s);
    ASSERT_TRUE(chip.codeProtected());

    // Writing an unprotected word again does not lift protection: the verify
    // of the configuration word fails and the code stays hidden.
    s.image.putWord(configOffset(0x2007), 0x3FFD);
    writeConfig(s);
    EXPECT_EQ(s.lastVerify.address, 0x2007u);
    EXPECT_EQ(s.lastVerify.read, 0x000D);
    EXPECT_TRUE(chip.codeProtected());

    eraseChip(s);
    writeConfig(s);
    EXPECT_FALSE(s.lastVerify.happened);
    EXPECT_EQ(chip.configWord(0x2007), 0x3FFD);
}

TEST_F(ChipOperationsTest, AbsentChipReadsTheIdleInputAndFailsTheVerify) {
    adapter.tieDataLine(false);
    for (size_t i = 0; i < 16; ++i) {
        s.image.put(i, 0xEE);
    }
    readCode(s, 8);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(s.image.at(i), 0x00) << i;
    }
    EXPECT_EQ(s.sessionFailed, 0);  // nothing detects a missing chip on a read

    adapter.tieDataLine(true);
    readCode(s, 8);
    EXPECT_EQ(s.image.word(codeOffset(3)), 0x3FFF);

    s.image.putWord(codeOffset(0), 0x1234);
    writeCode(s, 8);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(ui.boxes.size(), 1u);
    // A wire on the data line garbles what the chip takes in; that is the
    // wire's doing, not the driver's.
    chip.clearViolations();
}

class ChipOperations16F83Test : public ChipOperationsTest {
protected:
    ChipOperations16F83Test() : ChipOperationsTest(ChipKind::PIC16F83) {}
};

TEST_F(ChipOperations16F83Test, HalfSizedCodeRoundTripsAndLeavesTheUpperHalfAlone) {
    fillImage(512);
    writeCode(s, 512);
    writeData(s);
    writeConfig(s);
    ASSERT_EQ(s.sessionFailed, 0);
    const auto written = s.image.snapshot();

    clearImage();
    for (size_t i = 0x400; i < 0x800; ++i) {
        s.image.put(i, static_cast<uint8_t>(i));
    }
    readCode(s, 512);
    readData(s);
    readConfig(s);
    for (size_t i = 0; i < 0x400; ++i) {
        ASSERT_EQ(s.image.at(i), written[i]) << i;
    }
    for (size_t i = 0x400; i < 0x800; ++i) {
        ASSERT_EQ(s.image.at(i), static_cast<uint8_t>(i)) << i;
    }
    for (size_t i = kConfigArea; i < kChipBytes; ++i) {
        ASSERT_EQ(s.image.at(i), written[i]) << i;
    }
    // The 512-word chip wraps its address: word 512 is word 0.
    EXPECT_EQ(chip.programWord(512), chip.programWord(0));
}

}  // namespace
}  // namespace burnet
