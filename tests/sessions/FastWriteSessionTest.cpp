// SPDX-License-Identifier: GPL-3.0-or-later
// The Write that programs only what differs, over the emulated chip in
// virtual time. The chip is strict about the lines and about cycles cut
// short, so a wait that is too short or a sequence it would not take fails
// here (the bench reports every timing violation).

#include <string>
#include <vector>

#include "EmulatedBench.h"
#include "chip/FastWriteSession.h"

namespace burnet {
namespace {

constexpr uint32_t kEntryMs = kFastMclrWaits.vccMs + kFastMclrWaits.gndMs + kFastMclrWaits.vppMs;
constexpr uint32_t kCycleMs = 20;        // a word or cell on the 16F84
constexpr uint32_t kChipEraseWaits = 4;  // the protection erase, then the data memory's

struct ChipCase {
    const char* name;
    sim::ChipKind kind;
    int device;
    uint32_t words;
    uint16_t protectedConfig;  // a configuration word with code protection on
    uint32_t cycleMs;          // the chip's word and cell cycle (command 8)
    uint32_t eraseMs;          // each wait of an erase
    uint32_t programOnlyMs;    // Begin Programming Only (command 24); 0: none
};

// The chips' facts as the documents give them: a driver that waits less
// spoils what it writes on the emulated chip, which takes them in full.
const ChipCase kChips[] = {
    {"PIC16C84", sim::ChipKind::PIC16C84, 0, 1024, 0x3FE9, 20, 10, 0},
    {"PIC16F84", sim::ChipKind::PIC16F84, 1, 1024, 0x0009, 20, 10, 0},
    {"PIC16F83", sim::ChipKind::PIC16F83, 2, 512, 0x0009, 20, 10, 0},
    {"PIC16F84A", sim::ChipKind::PIC16F84A, 3, 1024, 0x0009, 8, 10, 4},
};

sim::ChipModelSwitches longestCycles() {
    sim::ChipModelSwitches switches;
    switches.longestCycles = true;
    return switches;
}

// What the tests share: which locations the file names, and the chip's
// contents checked against the image.
class FastWriteBench : public test::EmulatedBench {
protected:
    explicit FastWriteBench(sim::ChipKind kind = sim::ChipKind::PIC16F84, int device = 1)
        : EmulatedBench(kind, longestCycles()), device_(device) {}

    void SetUp() override {
        EmulatedBench::SetUp();
        ui.device = device_;
    }

    void nameWord(size_t offset) { named[offset] = named[offset + 1] = true; }
    void nameCode(uint32_t from, uint32_t to) {
        for (uint32_t w = from; w < to; ++w) {
            nameWord(codeOffset(w));
        }
    }
    void nameCells(uint32_t from, uint32_t to) {
        for (uint32_t c = from; c < to; ++c) {
            named[dataOffset(c)] = true;
        }
    }
    void nameConfigArea() {
        for (uint32_t a = 0x2000; a < 0x2004; ++a) {
            nameWord(configOffset(a));
        }
        nameWord(configOffset(0x2007));
    }
    void nameEverything(uint32_t words) {
        nameCode(0, words);
        nameCells(0, kDataCells);
        nameConfigArea();
    }

    // The image as the chip holds it: program words, IDs, the configuration
    // word and the cells, so that a fast write of it changes nothing.
    void imageFromChip() {
        for (uint32_t w = 0; w < 1024; ++w) {
            s.image.putWord(codeOffset(w), chip.programWord(w));
        }
        for (uint32_t a = 0x2000; a < 0x2008; ++a) {
            s.image.putWord(configOffset(a), chip.configWord(a));
        }
        for (uint32_t c = 0; c < kDataCells; ++c) {
            s.image.put(dataOffset(c), chip.dataCell(c));
        }
    }

    // Empty when the chip holds every named location of the image.
    std::string namedMismatch(uint32_t words) const {
        for (uint32_t w = 0; w < words; ++w) {
            if (named[codeOffset(w)] && chip.programWord(w) != s.image.word(codeOffset(w))) {
                return "program word " + std::to_string(w);
            }
        }
        for (uint32_t a : {0x2000u, 0x2001u, 0x2002u, 0x2003u, 0x2007u}) {
            if (named[configOffset(a)] && chip.configWord(a) != s.image.word(configOffset(a))) {
                return "configuration word " + std::to_string(a);
            }
        }
        for (uint32_t c = 0; c < kDataCells; ++c) {
            if (named[dataOffset(c)] && chip.dataCell(c) != s.image.at(dataOffset(c))) {
                return "data cell " + std::to_string(c);
            }
        }
        return {};
    }

    ImageMask named;

private:
    int device_;
};

class FastWriteChips : public FastWriteBench, public ::testing::WithParamInterface<ChipCase> {
protected:
    FastWriteChips() : FastWriteBench(GetParam().kind, GetParam().device) {}
};

TEST_P(FastWriteChips, WholeImageOverAnotherOneProgramsEveryLocationWithoutErase) {
    const ChipCase& c = GetParam();
    fillChip();
    fillImage();
    nameEverything(c.words);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_TRUE(r.mismatches.empty());
    EXPECT_FALSE(r.erased);
    EXPECT_EQ(namedMismatch(c.words), "");
    // Every word differs, the IDs and the configuration word included; of the
    // cells, 21 holds 0xEA in both.
    EXPECT_EQ(r.wordsProgrammed, c.words + 5);
    EXPECT_EQ(r.wordsSkipped, 0u);
    EXPECT_EQ(r.cellsProgrammed, kDataCells - 1);
    EXPECT_EQ(r.cellsSkipped, 1u);
    if (c.programOnlyMs != 0) {
        // Quicker whole: a bulk erase of program memory, then command 24 for
        // every word; the IDs, the configuration word and the cells take 8.
        EXPECT_TRUE(r.programMemoryErased);
        EXPECT_TRUE(r.programOnly);
        EXPECT_EQ(clock.sleptMs(), 2 * kEntryMs + c.eraseMs + c.words * c.programOnlyMs +
                                       (5 + kDataCells - 1) * c.cycleMs);
    } else {
        EXPECT_FALSE(r.programMemoryErased);
        EXPECT_EQ(clock.sleptMs(), 2 * kEntryMs + (c.words + 5 + kDataCells - 1) * c.cycleMs);
    }
    EXPECT_EQ(ui.lastStatus(), "Writing what differs complete...");
}

TEST_P(FastWriteChips, OneChangedWordTakesOneCycleAndLeavesTheRestAlone) {
    const ChipCase& c = GetParam();
    fillChip();
    imageFromChip();
    nameEverything(c.words);
    s.image.putWord(codeOffset(c.words - 1), 0x2805);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(chip.programWord(c.words - 1), 0x2805);
    EXPECT_EQ(namedMismatch(c.words), "");
    EXPECT_EQ(r.wordsProgrammed, 1u);
    EXPECT_EQ(r.wordsSkipped, c.words + 4);
    EXPECT_EQ(r.cellsProgrammed, 0u);
    EXPECT_EQ(r.cellsSkipped, kDataCells);
    EXPECT_EQ(clock.sleptMs(), 2 * kEntryMs + c.cycleMs);
}

TEST_P(FastWriteChips, CodeProtectedChipIsErasedThenWritten) {
    const ChipCase& c = GetParam();
    fillChip();
    chip.setConfigWord(0x2007, c.protectedConfig);
    ASSERT_TRUE(chip.codeProtected());
    imageFromChip();  // a protected chip's program memory reads 0x0000...
    nameCode(0, 16);  // ...so the words written must not be taken as held
    for (uint32_t w = 0; w < 16; ++w) {
        s.image.putWord(codeOffset(w), static_cast<uint16_t>(0x0100 + w));
    }
    nameCells(0, 4);
    for (uint32_t cell = 0; cell < 4; ++cell) {
        s.image.put(dataOffset(cell), static_cast<uint8_t>(0x10 + cell));
    }
    s.image.putWord(configOffset(0x2007), 0x3FF9);
    nameWord(configOffset(0x2007));
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_TRUE(r.erased);
    EXPECT_EQ(r.eraseNeed, EraseNeed::CodeProtected);
    EXPECT_FALSE(chip.codeProtected());
    EXPECT_EQ(namedMismatch(c.words), "");
    // The erase cleared what the file does not name.
    EXPECT_EQ(chip.programWord(16), 0x3FFF);
    EXPECT_EQ(chip.dataCell(4), 0xFF);
    EXPECT_EQ(r.wordsProgrammed, 17u);
    EXPECT_EQ(r.cellsProgrammed, 4u);
    // After the erase the words (the configuration word too) take command 24
    // where the chip has it; cells always take command 8.
    const uint32_t wordMs = c.programOnlyMs != 0 ? c.programOnlyMs : c.cycleMs;
    EXPECT_EQ(clock.sleptMs(),
              2 * kEntryMs + kChipEraseWaits * c.eraseMs + 17 * wordMs + 4 * c.cycleMs);
}

TEST_P(FastWriteChips, TurningProtectionOnErasesWritesAndProtectsLast) {
    const ChipCase& c = GetParam();
    fillChip();
    imageFromChip();
    nameEverything(c.words);
    s.image.putWord(codeOffset(3), 0x0AAA);
    s.image.putWord(configOffset(0x2007), c.protectedConfig);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_TRUE(r.mismatches.empty());
    EXPECT_TRUE(r.erased);
    EXPECT_EQ(r.eraseNeed, EraseNeed::ProtectionChanges);
    EXPECT_TRUE(chip.codeProtected());
    EXPECT_EQ(chip.configWord(0x2007), c.protectedConfig);
    EXPECT_EQ(chip.programWord(3), 0x0AAA);
    EXPECT_EQ(chip.programWord(4), s.image.word(codeOffset(4)));
}

INSTANTIATE_TEST_SUITE_P(EachChip, FastWriteChips, ::testing::ValuesIn(kChips),
                         [](const auto& info) { return std::string(info.param.name); });

using FastWriteTest = FastWriteBench;

TEST_F(FastWriteTest, LocationsTheFileDoesNotNameAreNeitherReadNorWritten) {
    fillChip();
    fillImage();
    nameCode(10, 20);
    nameCells(60, 62);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(r.wordsProgrammed, 10u);
    EXPECT_EQ(r.cellsProgrammed, 2u);
    EXPECT_EQ(namedMismatch(1024), "");
    EXPECT_EQ(chip.programWord(9), (9 * 0x35 + 0x0777) & 0x3FFF);
    EXPECT_EQ(chip.programWord(20), (20 * 0x35 + 0x0777) & 0x3FFF);
    EXPECT_EQ(chip.dataCell(59), 0xFF - 59);
    EXPECT_EQ(chip.dataCell(62), 0xFF - 62);
    EXPECT_EQ(chip.configWord(0x2001), 0x0101);
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF9);
}

TEST_F(FastWriteTest, ChangedConfigurationWordOfTheSameProtectionIsProgrammedWithoutErase) {
    fillChip();
    imageFromChip();
    nameEverything(1024);
    s.image.putWord(configOffset(0x2007), 0x3FF2);  // HS, watchdog off, timer on
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_FALSE(r.erased);
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF2);
    EXPECT_EQ(r.wordsProgrammed, 1u);
    EXPECT_EQ(clock.sleptMs(), 2 * kEntryMs + kCycleMs);
}

TEST_F(FastWriteTest, WordsTheChipCannotHoldAreListedAndTheRestIsStillWritten) {
    fillChip();
    fillImage();
    nameEverything(1024);
    s.image.put(codeOffset(5), 0x40);  // bit 14: no 14-bit word reads back so
    s.image.put(dataOffset(7), 0x5A);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    ASSERT_EQ(r.mismatches.size(), 1u);
    EXPECT_EQ(r.mismatches[0].address, 5u);
    EXPECT_FALSE(r.mismatches[0].cell);
    EXPECT_EQ(r.mismatches[0].wanted, s.image.word(codeOffset(5)));
    EXPECT_EQ(r.mismatches[0].found, s.image.word(codeOffset(5)) & 0x3FFF);
    EXPECT_EQ(chip.programWord(1023), s.image.word(codeOffset(1023)));
    EXPECT_EQ(chip.dataCell(7), 0x5A);
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF2);
    EXPECT_TRUE(ui.boxes.size() == 1u && ui.boxes[0].title == "Burnet Request");
}

TEST_F(FastWriteTest, ACellThatDoesNotTakeItsValueIsListed) {
    // A data line tied low: every read is 0, so every named location differs
    // and none reads back.
    nameCode(0, 2);
    nameCells(0, 1);
    s.image.putWord(codeOffset(0), 0x1234);
    s.image.putWord(codeOffset(1), 0x0000);
    s.image.put(dataOffset(0), 0x77);
    adapter.tieDataLine(false);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 1);
    // Listed as a comparison lists them: the word before the cell.
    ASSERT_EQ(r.mismatches.size(), 2u);
    EXPECT_EQ(r.mismatches[0].address, 0u);
    EXPECT_FALSE(r.mismatches[0].cell);
    EXPECT_EQ(r.mismatches[0].wanted, 0x1234);
    EXPECT_TRUE(r.mismatches[1].cell);
    EXPECT_EQ(r.mismatches[1].address, 0x2100u);
    EXPECT_EQ(r.mismatches[1].wanted, 0x77);
    EXPECT_EQ(r.mismatches[1].found, 0);
    // The configuration word read as 0 (protected) forced an erase: both
    // words are known erased and written, and 0x0000 reads back as held.
    EXPECT_EQ(r.wordsSkipped, 0u);
    EXPECT_EQ(r.wordsProgrammed, 2u);
    // The tied line turns every command into Load Configuration, whose data
    // word then comes early: what the chip makes of that is not tested here.
    chip.clearViolations();
}

TEST_F(FastWriteTest, AnEraseThatIsNotAllowedWritesNothing) {
    fillChip();
    chip.setConfigWord(0x2007, 0x0009);  // code-protected
    s.options.autoChipErase = 0;
    fillImage();
    nameEverything(1024);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_TRUE(r.eraseRefused);
    EXPECT_FALSE(r.erased);
    EXPECT_EQ(r.wordsProgrammed + r.cellsProgrammed, 0u);
    EXPECT_TRUE(chip.codeProtected());
    EXPECT_EQ(chip.programWord(0), 0x0777);
    EXPECT_EQ(chip.dataCell(0), 0xFF);
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    EXPECT_FALSE(chip.inProgrammingMode());
}

class FastWriteOnAnotherChip : public FastWriteBench {
protected:
    // A PIC16F84, which has no device ID, in the socket; the 16F84A selected.
    FastWriteOnAnotherChip() : FastWriteBench(sim::ChipKind::PIC16F84, 3) {}
};

TEST_F(FastWriteOnAnotherChip, AChipThatDoesNotAnswerWithItsDeviceIdIsNotWritten) {
    fillChip();
    fillImage();
    nameEverything(1024);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(s.lastIdCheck, DeviceIdCheck::NothingAnswers);
    EXPECT_EQ(r.wordsProgrammed + r.cellsProgrammed + r.wordsSkipped, 0u);
    EXPECT_EQ(chip.programWord(0), 0x0777);
    EXPECT_EQ(ui.boxes.back().title, "Burnet Error");
    EXPECT_FALSE(chip.inProgrammingMode());
}

TEST_F(FastWriteOnAnotherChip, OtherChipsAllowedStillNeedAChipThatAnswers) {
    s.otherChip = OtherChipPolicy::Proceed;
    nameCode(0, 1);
    s.image.putWord(codeOffset(0), 0x0123);
    FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(s.lastIdCheck, DeviceIdCheck::NothingAnswers);
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
}

TEST_F(FastWriteTest, CancelledConfirmationTouchesNoPort) {
    fillChip();
    fillImage();
    nameEverything(1024);
    ui.answers.push_back(BoxAnswer::Cancel);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(chip.programWord(0), 0x0777);
    EXPECT_TRUE(ui.statuses.empty());
}

TEST_F(FastWriteTest, WithoutConfirmationItAsksNothing) {
    s.options.confirmWriting = 0;
    nameCode(0, 1);
    s.image.putWord(codeOffset(0), 0x0123);
    FastWriteSession(s, named);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(chip.programWord(0), 0x0123);
}

TEST_F(FastWriteTest, APortThatCannotBeOpenedFailsTheSession) {
    PortBank closed{[](uint32_t, PortOpenFailure& failure) -> std::unique_ptr<PortIo> {
        failure.reason = "gone";
        return nullptr;
    }};
    s.ports = &closed;
    nameEverything(1024);
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(r.wordsProgrammed + r.wordsSkipped, 0u);
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    EXPECT_EQ(ui.boxes.back().title, "Burnet Error");
}

TEST_F(FastWriteTest, EachCycleWaitsTheChipsCycleTimeAndNoLonger) {
    // The waits of a job with three cycles: two entries and three cycles of
    // the device row's time.
    fillChip();
    imageFromChip();
    nameEverything(1024);
    s.image.putWord(codeOffset(0), 0x0001);
    s.image.put(dataOffset(63), 0x00);
    s.image.putWord(configOffset(0x2002), 0x0002);
    FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(clock.sleepCount(), 6u + 3u);
    EXPECT_EQ(clock.sleptMs(), 2 * kEntryMs + 3 * s.devices[1].cycle.cycleMs);
}

struct EraseCase {
    const char* name;
    int device;
    uint16_t chip;
    bool fileNames;
    uint16_t file;
    EraseNeed need;
};

class FastWriteEraseRule : public ::testing::TestWithParam<EraseCase> {};

TEST_P(FastWriteEraseRule, ErasesForProtectionOnlyWhenItMust) {
    const EraseCase& c = GetParam();
    const DeviceTable table = makeDeviceTable();
    EXPECT_EQ(fastWriteEraseNeed(table[static_cast<size_t>(c.device)], c.chip, c.fileNames, c.file),
              c.need);
}

const EraseCase kEraseCases[] = {
    {"F84Unprotected", 1, 0x3FFF, true, 0x3FF9, EraseNeed::None},
    {"F84OscillatorOnly", 1, 0x3FF9, true, 0x3FFA, EraseNeed::None},
    {"F84Protected", 1, 0x0009, true, 0x0009, EraseNeed::CodeProtected},
    {"F84PartlyProtected", 1, 0x3FE9, false, 0x3FFF, EraseNeed::CodeProtected},
    {"F84ProtectionOn", 1, 0x3FFF, true, 0x000F, EraseNeed::ProtectionChanges},
    {"F84ConfigNotNamed", 1, 0x3FFF, false, 0x0000, EraseNeed::None},
    {"C84Unprotected", 0, 0x3FFF, true, 0x3FFB, EraseNeed::None},
    {"C84Protected", 0, 0x3FEF, true, 0x3FEF, EraseNeed::CodeProtected},
    {"C84ProtectionOn", 0, 0x3FFF, true, 0x3FEF, EraseNeed::ProtectionChanges},
    {"C84HighBitsAreNoProtection", 0, 0x001F, true, 0x3FFF, EraseNeed::None},
};

INSTANTIATE_TEST_SUITE_P(Cases, FastWriteEraseRule, ::testing::ValuesIn(kEraseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FastWriteEraseRuleTest, AChipWhoseCycleDoesNotEraseFirstIsAlwaysErased) {
    DeviceEntry row = makeDeviceTable()[1];
    row.cycle.erasesFirst = false;
    EXPECT_EQ(fastWriteEraseNeed(row, 0x3FFF, true, 0x3FFF), EraseNeed::CycleWritesOnly);
    EXPECT_EQ(fastWriteEraseNeed(row, 0x0009, false, 0), EraseNeed::CodeProtected);
}

}  // namespace
}  // namespace burnet
