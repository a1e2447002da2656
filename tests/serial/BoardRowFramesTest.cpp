// SPDX-License-Identifier: GPL-3.0-or-later
// The board's row frames against the protocol core in the emulated serial
// programmer, and the link's use of them: what the core refuses before any
// line work, a row of one as the word blocks have it, a frame sent again
// answered without a second cycle, and a board of the protocol before them
// left to the plain frames with a note.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/programmer/Programmer.h"
#include "chip/BoardBlocks.h"
#include "link/BoardLines.h"
#include "link/ProgrammerLink.h"
#include "serial/SerialTestSupport.h"
#include "sim/serial/SerialProgrammer.h"
#include "sim/serial/SimSerialDevice.h"
#include "support/CheckedLines.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using sim::ChipKind;
using test::checkedFrameOf;
using test::checkedLineOf;

std::string answer(sim::SerialProgrammer& programmer, const std::string& bytes) {
    std::string text;
    for (const sim::ReplyChunk& chunk :
         programmer.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        text.append(chunk.bytes.begin(), chunk.bytes.end());
    }
    return text;
}

class BoardRowFramesTest : public ::testing::Test {
protected:
    BoardRowFramesTest() {
        chip.setLineLogging(false);
        programmer.saysWhoItIs(true);
    }
    void SetUp() override {
        s.portAddress = 2;
        s.serial = &serial;
        serial.note = [this](const std::string& text) { notes.push_back(text); };
    }
    void TearDown() override {
        for (const auto& v : chip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    VirtualClock clock;
    sim::EmulatedChip chip{ChipKind::PIC16F84};
    std::unique_ptr<Programmer> firmwareLink = openFirmwareProgrammer(chip);
    sim::SerialProgrammer programmer{firmwareLink->state(), chip};
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{sim::simSerialOpener(programmer, clock)};
    std::vector<std::string> notes;
};

TEST_F(BoardRowFramesTest, ARowFrameThatDoesNotFitIsRefusedBeforeAnyLineWork) {
    const std::string outside = "#Fthe programmer board is not in programming mode";
    EXPECT_EQ(answer(programmer, checkedFrameOf("#R0201080000000000013FFF", 1)),
              checkedLineOf(outside, 1));
    answer(programmer, "6P");
    struct Case {
        const char* what;
        const char* frame;
    };
    // Load, row, begin, end, wait, wait after the end, count, words.
    const std::vector<Case> cases = {
        {"no header", "#R02010800"},
        {"a load command of no memory", "#R0401080000000000013FFF"},
        {"a row of no words", "#R0200080000000000013FFF"},
        {"a row longer than a block", "#R0241080000000000013FFF"},
        {"a cycle begun by a bulk erase", "#R0201090000000000013FFF"},
        {"a cycle ended by a bulk erase", "#R0201080900000000013FFF"},
        {"words that are not whole rows", "#R0202080000000000013FFF"},
        {"fewer words than the count", "#R0201080000000000023FFF"},
        {"no words", "#R020108000000000000"},
    };
    uint8_t number = 2;
    for (const Case& c : cases) {
        EXPECT_EQ(answer(programmer, checkedFrameOf(c.frame, number)), checkedLineOf("#R?", number))
            << c.what;
        ++number;
    }
    EXPECT_EQ(chip.addressCounter(), 0u) << "a refused frame moved the counter";
    answer(programmer, "6O");
}

// Two rows of two words, each cycle begun by 8 and its last word read back:
// the emulated chip has one latch, so each row's last word is the one
// written, and the counter stands past both rows.
TEST_F(BoardRowFramesTest, EachRowsCycleRunsOnceAndAFrameSentAgainIsAnsweredAgain) {
    answer(programmer, "6P");
    const std::string frame = checkedFrameOf("#R0202080061A80000040001111102222222", 1);
    const std::string reply = checkedLineOf("#R0202080061A800000411112222", 1);
    EXPECT_EQ(answer(programmer, frame), reply);
    EXPECT_EQ(chip.programWord(0), sim::kErasedWord) << "a word loaded over by the next";
    EXPECT_EQ(chip.programWord(1), 0x1111);
    EXPECT_EQ(chip.programWord(3), 0x2222);
    EXPECT_EQ(chip.addressCounter(), 4u);
    chip.setProgramWord(1, 0x0555);
    EXPECT_EQ(answer(programmer, frame), reply);
    EXPECT_EQ(chip.programWord(1), 0x0555) << "the frame sent again was carried out again";
    EXPECT_EQ(chip.addressCounter(), 4u);
    answer(programmer, "6O");
}

// Through the link: rows of one at the chip's own wait write what the word
// blocks write, in a handful of frames, each row's word read back.
TEST_F(BoardRowFramesTest, TheLinkProgramsRowsOfOneAsTheWordBlocksDo) {
    enterProgramMode(s);
    RowFrameCycle cycle;
    cycle.beginWaitUs = 20000;
    ASSERT_TRUE(rowBlocksOffered(s, cycle));
    std::vector<uint16_t> read;
    const auto wordAt = [](uint32_t i) { return static_cast<uint16_t>((i * 0x133) & 0x3FFF); };
    EXPECT_TRUE(programRowsInBlocks(s, cycle, 100, wordAt, [&](uint32_t row, uint16_t word) {
        EXPECT_EQ(row, read.size());
        read.push_back(word);
        return true;
    }));
    leaveProgramMode(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    ASSERT_EQ(read.size(), 100u);
    for (uint32_t w = 0; w < 100; ++w) {
        EXPECT_EQ(chip.programWord(w), wordAt(w)) << w;
        EXPECT_EQ(read[w], wordAt(w)) << w;
    }
    // 6P, the rate, two row frames and 6O.
    EXPECT_LT(programmer.framesReceived(), 8u);
    EXPECT_TRUE(notes.empty());
}

// A row whose last word does not read back stops the rows there.
TEST_F(BoardRowFramesTest, AFalseFromTheReadBackStopsTheRows) {
    chip.setConfigWord(0x2007, 0x000F);  // code-protected: it reads back zeros
    enterProgramMode(s);
    RowFrameCycle cycle;
    cycle.beginWaitUs = 20000;
    uint32_t rowsSeen = 0;
    EXPECT_FALSE(programRowsInBlocks(
        s, cycle, 100, [](uint32_t) { return uint16_t{0x1234}; },
        [&](uint32_t, uint16_t word) {
            ++rowsSeen;
            return word == 0x1234;
        }));
    leaveProgramMode(s);
    EXPECT_EQ(rowsSeen, 1u);
}

// A board of protocol 2 has no row frames: the caller programs its rows by
// the plain frames, and the person hears once why it is slower.
TEST_F(BoardRowFramesTest, ABoardWithoutRowFramesIsLeftToThePlainFramesWithANote) {
    enterProgramMode(s);
    ASSERT_TRUE(serial.board.has_value());
    serial.board->protocolVersion = kCheckedProtocol;
    serial.board->firmwareVersion = "1.1";
    const RowFrameCycle cycle;
    EXPECT_FALSE(rowBlocksOffered(s, cycle));
    EXPECT_FALSE(rowBlocksOffered(s, cycle));
    EXPECT_EQ(notes, std::vector<std::string>{
                         "the programmer board's firmware 1.1 has no row frames: the link "
                         "programs rows by its plain frames; flash the board again (burnet-cli "
                         "board flash) for the faster ones"});
    serial.board->protocolVersion = kRowsProtocol;
    RowFrameCycle tooLong;
    tooLong.beginWaitUs = 70000;
    EXPECT_FALSE(rowBlocksOffered(s, tooLong)) << "a wait the frame cannot carry";
    leaveProgramMode(s);
}

}  // namespace
}  // namespace burnet
