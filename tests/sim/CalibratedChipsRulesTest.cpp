// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PIC12F629/675, 16F630/676 (DS41191) and 12F683, 16F684/688/
// 690 (DS41204) keep to their own rules: each holds its factory
// calibration, loses the OSCCAL word and the BG bits to a bulk erase from
// configuration memory (the DS41191 chips) or keeps its calibration word
// (the DS41204 chips), reads zeros when protected (all but OSCCAL on the
// DS41191 chips) and spoils a word given less than its cycle. A driver that
// erases without keeping the calibration leaves a chip that has lost it.

#include <gtest/gtest.h>

#include <string>

#include "SimRig.h"
#include "chip/ChipOperations.h"
#include "chip/Sessions.h"

namespace burnet::sim::test {
namespace {

constexpr uint8_t kBulkEraseProgram = 9;
constexpr uint8_t kBulkEraseData = 11;
constexpr uint16_t kWord = 0x2A5C;

ChipKind kindNamed(const char* name) {
    const int index = deviceIndexByShortName(name);
    EXPECT_GE(index, 0) << name;
    return static_cast<ChipKind>(index);
}

void programWaiting(SimRig& r, uint16_t word, uint32_t waitMs) {
    sendCommand(r.s, kLoadProgram);
    sendDataWord(r.s, word);
    sendCommand(r.s, kBeginProgramming);
    r.clock.sleepMs(waitMs);
}

// A program in every word, IDs, cells and the configuration word given.
void fill(EmulatedChip& chip, uint16_t configWord) {
    for (uint32_t w = 0; w + 1 < chip.programWords(); ++w) {
        chip.setProgramWord(w, 0x0123);
    }
    for (uint32_t c = 0; c < chip.dataCells(); ++c) {
        chip.setDataCell(c, 0x11);
    }
    chip.setConfigWord(0x2000, 0x0456);
    chip.setConfigWord(0x2007, configWord);
}

struct Calibrated {
    const char* name;
    uint32_t words;
    uint32_t cells;
    uint16_t id;     // with the emulated revision 2
    int32_t osccal;  // -1: none
    int32_t bg;      // -1: none
    int32_t word;    // the word at 0x2008; -1: none
};

const Calibrated kChips[] = {
    {"12F629", 1024, 128, 0x0F82, 0x3480, 0x2000, -1},
    {"12F675", 1024, 128, 0x0FC2, 0x3468, 0x1000, -1},
    {"16F630", 1024, 128, 0x10C2, 0x3490, 0x3000, -1},
    {"16F676", 1024, 128, 0x10E2, 0x3474, 0x2000, -1},
    {"12F683", 2048, 256, 0x0462, -1, -1, 0x0A5B},
    {"16F684", 2048, 256, 0x1082, -1, -1, 0x1E1A},
    {"16F688", 4096, 256, 0x1182, -1, -1, 0x03D9},
    {"16F690", 4096, 256, 0x1402, -1, -1, 0x1F3C},
};

// What the programming pins read of a chip fresh from the factory: its
// sizes, its device ID and its calibration.
TEST(CalibratedChips, AFreshChipHoldsItsSizesDeviceIdAndFactoryCalibration) {
    for (const Calibrated& c : kChips) {
        SCOPED_TRACE(c.name);
        SimRig r(kindNamed(c.name));
        EXPECT_EQ(r.chip.programWords(), c.words);
        EXPECT_EQ(r.chip.dataCells(), c.cells);
        r.enter();
        r.increment(c.words - 1);
        const int32_t last = r.read(kReadProgram);
        r.loadConfiguration();
        r.increment(6);
        EXPECT_EQ(r.read(kReadProgram), c.id);
        r.increment();
        const int32_t config = r.read(kReadProgram);
        r.increment();
        const int32_t word = r.read(kReadProgram);
        r.leave();
        EXPECT_EQ(last, c.osccal >= 0 ? c.osccal : 0x3FFF);
        if (c.bg >= 0) {
            EXPECT_EQ(config, 0x0FFF | c.bg);
        } else {
            EXPECT_EQ(config, 0x3FFF);
        }
        EXPECT_EQ(word, c.word >= 0 ? c.word : 0x0000);
        EXPECT_TRUE(r.chip.violations().empty());
    }
}

// DS41191: Load Configuration, 9, 11 erase everything, OSCCAL and BG too
// (a driver that stops there has lost them); 9 from program memory takes
// the program and OSCCAL but leaves the configuration word's BG bits.
TEST(CalibratedChips, ABulkEraseTakesTheOsccalWordAndFromConfigurationMemoryTheBgBits) {
    struct Case {
        const char* name;
        bool loadConfiguration;
        bool bgLost;
    };
    const Case cases[] = {{"from configuration memory", true, true},
                          {"from program memory", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig r(kindNamed("12F675"));
        fill(r.chip, 0x1F84);
        r.enter();
        if (c.loadConfiguration) {
            r.loadConfiguration();
        }
        sendCommand(r.s, kBulkEraseProgram);
        r.clock.sleepMs(8);
        sendCommand(r.s, kBulkEraseData);
        r.clock.sleepMs(8);
        r.leave();
        EXPECT_TRUE(r.chip.violations().empty());
        EXPECT_EQ(r.chip.programWord(0), 0x3FFF);
        EXPECT_EQ(r.chip.programWord(1023), 0x3FFF);  // OSCCAL gone
        EXPECT_EQ(r.chip.configWord(0x2007) & 0x3000, c.bgLost ? 0x3000 : 0x1000);
        EXPECT_EQ(r.chip.configWord(0x2000), c.loadConfiguration ? 0x3FFF : 0x0456);
        EXPECT_EQ(r.chip.dataCell(0), 0xFF);
    }
}

// DS41204: 9 takes the configuration word from any counter value, the ID
// words only from configuration memory, the calibration word never.
TEST(CalibratedChips, TheDs41204BulkEraseSparesTheCalibrationWord) {
    for (const bool fromConfiguration : {false, true}) {
        SCOPED_TRACE(fromConfiguration ? "from configuration memory" : "from counter 0");
        SimRig r(kindNamed("16F690"));
        fill(r.chip, 0x3F3F);  // CP and CPD clear: protected
        ASSERT_TRUE(r.chip.codeProtected());
        r.enter();
        if (fromConfiguration) {
            r.loadConfiguration();
        }
        sendCommand(r.s, kBulkEraseProgram);
        r.clock.sleepMs(6);
        r.leave();
        EXPECT_TRUE(r.chip.violations().empty());
        EXPECT_EQ(r.chip.programWord(7), 0x3FFF);
        EXPECT_EQ(r.chip.configWord(0x2007), 0x3FFF);
        EXPECT_FALSE(r.chip.codeProtected());
        EXPECT_EQ(r.chip.configWord(0x2000), fromConfiguration ? 0x3FFF : 0x0456);
        EXPECT_EQ(r.chip.calibrationWord(), 0x1F3C);
    }
}

// A protected DS41191 chip reads zeros but for its OSCCAL word, which a
// programmer must read before it erases; a DS41204 chip reads zeros.
TEST(CalibratedChips, AProtectedChipReadsZerosButItsOsccalWord) {
    struct Case {
        const char* name;
        uint16_t protectedWord;
        int32_t lastWord;
    };
    const Case cases[] = {{"12F629", 0x1E7F, 0x3480}, {"12F683", 0x3FBF, 0x0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig r(kindNamed(c.name));
        fill(r.chip, c.protectedWord);
        ASSERT_TRUE(r.chip.codeProtected());
        r.enter();
        EXPECT_EQ(r.read(kReadProgram), 0x0000);
        r.increment(r.chip.programWords() - 1);
        EXPECT_EQ(r.read(kReadProgram), c.lastWord);
        r.leave();
    }
}

// The program cycle: 3 ms on the DS41191 chips (2.5 ms at most), 5 ms
// kept on the DS41204 chips; a shorter wait spoils the word.
TEST(CalibratedChips, AWaitShorterThanTheCycleSpoilsTheWord) {
    struct Case {
        const char* name;
        uint32_t waitMs;
        bool kept;
    };
    const Case cases[] = {
        {"12F675", 2, false}, {"12F675", 3, true}, {"16F684", 4, false}, {"16F684", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " waiting " + std::to_string(c.waitMs) + " ms");
        SimRig r(kindNamed(c.name));
        r.enter();
        programWaiting(r, kWord, c.waitMs);
        const int32_t read = r.read(kReadProgram);
        r.leave();
        EXPECT_EQ(read == kWord, c.kept) << std::hex << read;
    }
}

// The program's own erase keeps OSCCAL and BG; the same erase from a driver
// that forgets the calibration (the row without it) leaves a chip that has
// lost both, which a look at the chip tells.
TEST(CalibratedChips, AnEraseThatForgetsTheCalibrationLosesIt) {
    struct Case {
        const char* name;
        bool forgets;
    };
    const Case cases[] = {{"12F675", false}, {"12F675", true}, {"16F676", false}, {"16F676", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.forgets ? ", calibration forgotten" : ""));
        SimRig r(kindNamed(c.name));
        const int device = deviceIndexByShortName(c.name);
        r.ui.device = device;
        if (c.forgets) {
            r.s.devices[static_cast<size_t>(device)].calibration = {};
        }
        const uint32_t last = r.chip.programWords() - 1;
        const uint16_t osccal = r.chip.programWord(last);
        const uint16_t bg = r.chip.configWord(0x2007) & 0x3000;
        fill(r.chip, static_cast<uint16_t>(0x0F84 | bg));
        eraseChip(r.s);
        EXPECT_FALSE(r.s.sessionFailed);
        EXPECT_TRUE(r.chip.violations().empty());
        EXPECT_EQ(r.chip.programWord(0), 0x3FFF);
        EXPECT_EQ(r.chip.programWord(last) == osccal, !c.forgets);
        EXPECT_EQ((r.chip.configWord(0x2007) & 0x3000) == bg, !c.forgets);
    }
}

// The desktop program asks before a file's OSCCAL goes over the chip's:
// No keeps the chip's value and BG bits, Yes writes the file's; a file that
// names the chip's own value, or none, is not asked about.
TEST(CalibratedChips, AFilesOtherOsccalIsWrittenOnlyWhenTheBoxSaysYes) {
    struct Case {
        const char* what;
        uint16_t fileOsccal;
        bool asked;
        BoxAnswer answer;
        uint16_t osccal;
        uint16_t bg;
    };
    const Case cases[] = {
        {"another value, No", 0x3499, true, BoxAnswer::No, 0x3468, 0x1000},
        {"another value, Yes", 0x3499, true, BoxAnswer::Yes, 0x3499, 0x3000},
        {"the chip's own value", 0x3468, false, BoxAnswer::Yes, 0x3468, 0x1000},
        {"no value", 0x3FFF, false, BoxAnswer::Yes, 0x3468, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimRig r(kindNamed("12F675"));
        const int device = deviceIndexByShortName("12F675");
        const DeviceEntry& row = r.s.devices[static_cast<size_t>(device)];
        r.ui.device = device;
        r.ui.codeMem = true;
        r.s.calibrationChoice.ask = true;
        for (uint32_t w = 0; w < 1024; ++w) {
            r.s.image.putWord(row.layout.codeOffset(w), 0x3FFF);
        }
        r.s.image.putWord(row.layout.codeOffset(1023), c.fileOsccal);
        r.s.image.putWord(row.layout.configOffset(0x2007), 0x3FC4);
        r.ui.answers = {BoxAnswer::Ok};  // the Write's question
        if (c.asked) {
            r.ui.answers.push_back(c.answer);
        }
        WriteSession(r.s);
        EXPECT_FALSE(r.s.sessionFailed);
        size_t questions = 0;
        for (const std::string& text : r.ui.boxTexts()) {
            questions += text.find("names the OSCCAL word") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(questions, c.asked ? 1u : 0u);
        EXPECT_EQ(r.chip.programWord(1023), c.osccal);
        EXPECT_EQ(r.chip.configWord(0x2007) & 0x3000, c.bg);
    }
}

}  // namespace
}  // namespace burnet::sim::test
