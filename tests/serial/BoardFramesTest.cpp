// SPDX-License-Identifier: GPL-3.0-or-later
// The board's own frames against the protocol core in the emulated serial
// programmer, and the serial link's use of them: who the programmer says it
// is, the blocks at the chip's address counter read back word for word, and
// nothing of them with a programmer that has not said who it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/programmer/Programmer.h"
#include "chip/ChipOperations.h"
#include "chip/FastWriteSession.h"
#include "firmware/core/BoardFrames.h"
#include "firmware/core/FrameCheck.h"
#include "link/BoardLines.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "serial/ScriptedSerial.h"
#include "serial/SerialTestSupport.h"
#include "sim/serial/SerialProgrammer.h"
#include "sim/serial/SimSerialDevice.h"
#include "support/CheckedLines.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using sim::ChipKind;

// All the programmer sends for the bytes, as one text.
std::string answer(sim::SerialProgrammer& programmer, const std::string& bytes) {
    std::string text;
    for (const sim::ReplyChunk& chunk :
         programmer.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        text.append(chunk.bytes.begin(), chunk.bytes.end());
    }
    return text;
}

class BoardFramesTest : public ::testing::Test {
protected:
    BoardFramesTest() { chip.setLineLogging(false); }
    void SetUp() override {
        s.portAddress = 2;
        s.serial = &serial;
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
};

TEST_F(BoardFramesTest, AProgrammerThatSaysWhoItIsAnswersItsFramesAndRefusesWhatItCannotDo) {
    programmer.saysWhoItIs(true);
    using test::checkedFrameOf;
    using test::checkedLineOf;
    const std::string who = "#Iburnet-board " BURNET_BOARD_FIRMWARE_VERSION " 3";
    const std::string outside = "#Fthe programmer board is not in programming mode";
    const std::string badFrame = checkedLineOf("#!");
    std::string lfEnded = checkedFrameOf("#I", 1);
    lfEnded.back() = '\n';
    std::string flipped = checkedFrameOf("#G0402", 9);
    flipped[3] = '5';  // 04 became 05 on the way
    struct Case {
        const char* what;
        std::string sent;
        std::string answered;
    };
    const std::vector<Case> cases = {
        {"identification", checkedFrameOf("#I", 1), checkedLineOf(who, 1)},
        {"LF ends a frame as CR does", lfEnded, checkedLineOf(who, 1)},
        {"a block outside programming mode", checkedFrameOf("#G0402", 2),
         checkedLineOf(outside, 2)},
        {"the link's own chip frames outside it",
         "6K\x04"
         "6R",
         checkedLineOf(outside) + checkedLineOf(outside)},
        {"identification before the answer to 6P", "6P", checkedLineOf(who) + "POK\n\r"},
        {"a block read at the counter", checkedFrameOf("#G0402", 3),
         checkedLineOf("#G04023FFF3FFF", 3)},
        {"a letter nobody takes", checkedFrameOf("#Q", 4), checkedLineOf("#Q?", 4)},
        {"a payload of the wrong length", checkedFrameOf("#I00", 5), checkedLineOf("#I?", 5)},
        {"a block of no words", checkedFrameOf("#C081400", 6), checkedLineOf("#C?", 6)},
        {"a block longer than the board takes", checkedFrameOf("#G0441", 7),
         checkedLineOf("#G?", 7)},
        {"another Begin Programming command", checkedFrameOf("#C09140100FF", 8),
         checkedLineOf("#C?", 8)},
        {"a frame whose check fails", flipped, badFrame},
        {"a frame without number and check", "#G0402\r", badFrame},
        {"an odd number of digits", "#G040\r", badFrame},
        {"a byte that is no hex digit", "#G04X2\r", badFrame},
        {"a new lead byte begins the frame anew", "#G04" + checkedFrameOf("#I", 10),
         checkedLineOf(who, 10)},
        {"a speed the board cannot make", checkedFrameOf("#S00000000", 11),
         checkedLineOf("#S?", 11)},
        {"a speed it can", checkedFrameOf("#S000F4240", 12), checkedLineOf("#S000F4240", 12)},
        {"the link's own frames as ever", "6O", "OK\n\r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answer(programmer, c.sent), c.answered) << c.what;
    }
    // Leaving programming mode took the line back to its base rate.
    EXPECT_EQ(programmer.lineBaud(), firmware::kBoardBaseBaud);
    EXPECT_FALSE(chip.inProgrammingMode());
}

// The frame check is CRC-16/CCITT with 0xFFFF first: the values every
// implementation of it gives.
TEST(FrameCheck, GivesTheKnownValuesOfItsCrc) {
    struct Case {
        std::string bytes;
        uint16_t check;
    };
    const std::vector<Case> cases = {
        {"", 0xFFFF},
        {"123456789", 0x29B1},
        {"A", 0xB915},
        {std::string(1, '\0'), 0xE1F0},
        {std::string(256, 'A'), 0xEA0B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firmware::frameCheck(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                       static_cast<uint16_t>(c.bytes.size())),
                  c.check)
            << c.bytes.substr(0, 9);
    }
    // The host's frames are checked by the same function, over their text.
    const std::string frame = test::checkedFrameOf("#G0440", 0x07);
    EXPECT_EQ(checkedFrame('G', {0x04, 0x40}, 0x07),
              std::vector<uint8_t>(frame.begin(), frame.end()));
}

TEST(BoardLines, ACheckedLineIsTakenOnlyWhenItsCheckHolds) {
    const std::string line = test::checkedText("#G04023FFF0123", 0x2A);
    const std::optional<CheckedLine> taken = checkedLine(line);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->body, "#G04023FFF0123");
    EXPECT_EQ(taken->number, 0x2A);
    // Any one character changed, doubled or dropped fails the check.
    for (size_t i = 0; i < line.size(); ++i) {
        std::string flipped = line;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x04);
        EXPECT_FALSE(checkedLine(flipped).has_value()) << "flipped at " << i;
        std::string doubled = line;
        doubled.insert(i, 1, line[i]);
        EXPECT_FALSE(checkedLine(doubled).has_value()) << "doubled at " << i;
        std::string dropped = line;
        dropped.erase(i, 1);
        EXPECT_FALSE(checkedLine(dropped).has_value()) << "dropped at " << i;
    }
}

TEST_F(BoardFramesTest, AProgrammerThatDoesNotSayWhoItIsDropsTheBoardsFramesAsLineNoise) {
    EXPECT_EQ(answer(programmer, test::checkedFrameOf("#I", 1) + "6P"), "POK\n\r");
    EXPECT_EQ(answer(programmer, test::checkedFrameOf("#G0402", 2) + "6O"), "OK\n\r");
}

TEST_F(BoardFramesTest, ABlockIsProgrammedAtTheCounterAndEveryWordComesBack) {
    programmer.saysWhoItIs(true);
    answer(programmer, "6P");
    // Two words at 0 and 1, 20 ms each, then read back from 2 on.
    const std::string programTwo = test::checkedFrameOf("#C0814021234002A", 1);
    EXPECT_EQ(answer(programmer, programTwo), test::checkedLineOf("#C0814021234002A", 1));
    EXPECT_EQ(chip.programWord(0), 0x1234);
    EXPECT_EQ(chip.programWord(1), 0x002A);
    // The same frame again (its answer was lost): the same answer, and the
    // chip's counter stays where the block left it.
    chip.setProgramWord(0, 0x0555);
    EXPECT_EQ(answer(programmer, programTwo), test::checkedLineOf("#C0814021234002A", 1));
    EXPECT_EQ(chip.programWord(0), 0x0555);
    chip.setProgramWord(2, 0x0777);
    const std::string readOne = test::checkedFrameOf("#G0401", 2);
    EXPECT_EQ(answer(programmer, readOne), test::checkedLineOf("#G04010777", 2));
    EXPECT_EQ(answer(programmer, readOne), test::checkedLineOf("#G04010777", 2));
    EXPECT_EQ(answer(programmer, test::checkedFrameOf("#G0401", 3)),
              test::checkedLineOf("#G04013FFF", 3));
    answer(programmer, "6O");
}

TEST_F(BoardFramesTest, TheLinkKnowsTheBoardAndReadsAndWritesInBlocks) {
    programmer.saysWhoItIs(true);
    for (uint32_t w = 0; w < 100; ++w) {
        s.image.putWord(codeOffset(w), static_cast<uint16_t>((w * 0x133) & 0x3FFF));
    }
    writeCode(s, 100);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(ui.lastStatus(), "Writing Code complete...");
    ASSERT_TRUE(serial.board.has_value());
    EXPECT_EQ(serial.board->name, "burnet-board");
    EXPECT_EQ(serial.board->protocolVersion, 3u);
    for (uint32_t w = 0; w < 100; ++w) {
        EXPECT_EQ(chip.programWord(w), (w * 0x133) & 0x3FFF) << w;
    }
    // 6P, two blocks (64 and 36 words) and 6O: the blocks replace 700 frames.
    EXPECT_LT(programmer.framesReceived(), 10u);

    chip.setProgramWord(5, 0x0555);
    readCode(s, 100);
    EXPECT_EQ(s.image.word(codeOffset(5)), 0x0555);
    EXPECT_EQ(ui.lastStatus(), "Reading Code complete...");
}

TEST_F(BoardFramesTest, AWordThatDoesNotReadBackFailsTheBlockWriteWithTheVerifyBox) {
    programmer.saysWhoItIs(true);
    chip.setConfigWord(0x2007, 0x000F);  // code-protected: it reads back zeros
    s.image.putWord(codeOffset(0), 0x1234);
    writeCode(s, 3);
    EXPECT_EQ(ui.boxTexts(),
              std::vector<std::string>{"Verify error during code programming !!!\n\n"});
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_FALSE(chip.inProgrammingMode());
}

// The configuration stage in blocks stops at 0x2006 to read the chip when
// the image holds a device ID there: a PIC16F84A written as a PIC 16F84 gets
// the advice, and neither its ID word nor its configuration word is written.
TEST_F(BoardFramesTest, TheConfigurationBlocksReadTheChipsDeviceIdWhateverTheImageHolds) {
    chip = sim::EmulatedChip(ChipKind::PIC16F84A);
    chip.setLineLogging(false);
    programmer.saysWhoItIs(true);
    ui.device = 1;
    for (uint32_t k = 0; k < 4; ++k) {
        s.image.putWord(configOffset(0x2000 + k), 0x3F00 + k);
    }
    s.image.putWord(configOffset(0x2004), 0x0000);  // as the chip reads them
    s.image.putWord(configOffset(0x2005), 0x0000);
    s.image.putWord(configOffset(0x2006), 0x0562);
    s.image.putWord(configOffset(0x2007), 0x3FF2);
    writeConfig(s);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.substr(0, 62),
              "The chip is a PIC16F84A (device ID 0x0562), not a PIC 16F84.\n\n");
    EXPECT_TRUE(s.lastVerify.wrongDevice);
    EXPECT_EQ(chip.configWord(0x2005), 0x0000);
    EXPECT_EQ(chip.configWord(0x2003), 0x3F03);
    EXPECT_EQ(chip.configWord(0x2007), sim::kErasedWord);
    EXPECT_FALSE(chip.inProgrammingMode());
}

TEST_F(BoardFramesTest, PlainFramesKeepTheLinksOwnFramesWithABoardThatSaysWhoItIs) {
    programmer.saysWhoItIs(true);
    serial.boardFramesAllowed = false;
    writeCode(s, 4);
    EXPECT_EQ(ui.lastStatus(), "Writing Code complete...");
    // 6P, six frames a word, 6O.
    EXPECT_EQ(programmer.framesReceived(), 2u + 4 * 6);
}

TEST_F(BoardFramesTest, AFastWriteReadsAndPassesUnchangedWordsInBlocks) {
    programmer.saysWhoItIs(true);
    s.options.autoChipErase = 1;
    ImageMask named;
    for (uint32_t w = 0; w < 1024; ++w) {
        const uint16_t word = static_cast<uint16_t>((w * 0x2D + 0x1357) & 0x3FFF);
        chip.setProgramWord(w, word);
        s.image.putWord(codeOffset(w), word);
        named[codeOffset(w)] = named[codeOffset(w) + 1] = true;
    }
    s.image.putWord(codeOffset(77), 0x0123);
    const FastWriteResult result = FastWriteSession(s, named);
    EXPECT_EQ(ui.boxes.size(), 1u);  // the question before the write, answered OK
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(result.wordsProgrammed, 1u);
    EXPECT_EQ(result.wordsSkipped, 1023u);
    EXPECT_TRUE(result.mismatches.empty());
    EXPECT_EQ(chip.programWord(77), 0x0123);
    EXPECT_EQ(chip.programWord(78), (78 * 0x2D + 0x1357) & 0x3FFF);
    // Blocks to read and to pass the words, single frames for the one that
    // changed and for the configuration area: far from 1024 words' frames.
    EXPECT_LT(programmer.framesReceived(), 200u);
}

// The words a fast write passes in blocks are read again: one that is not
// what the first period read (here changed on the chip between the two) is
// a mismatch, not a word skipped unseen.
TEST_F(BoardFramesTest, AFastWriteComparesEveryWordItPassesWithWhatItRead) {
    programmer.saysWhoItIs(true);
    s.options.autoChipErase = 1;
    ImageMask named;
    for (uint32_t w = 0; w < 1024; ++w) {
        const uint16_t word = static_cast<uint16_t>((w * 0x2D + 0x1357) & 0x3FFF);
        chip.setProgramWord(w, word);
        s.image.putWord(codeOffset(w), word);
        named[codeOffset(w)] = named[codeOffset(w) + 1] = true;
    }
    // A word past it to program: the second period passes 0x1A on its way.
    s.image.putWord(codeOffset(0x300), 0x0123);
    // The chip changes under the second entry ("6P"), after the first read.
    class ChangingAtSecondEntry final : public SerialDevice {
    public:
        ChangingAtSecondEntry(std::unique_ptr<SerialDevice> inner, sim::EmulatedChip& chip, int& n)
            : inner_(std::move(inner)), chip_(chip), entries_(n) {}
        bool setImmediateReads() override { return inner_->setImmediateReads(); }
        bool setLineParameters() override { return inner_->setLineParameters(); }
        bool offersBaud(uint32_t baud) const override { return inner_->offersBaud(baud); }
        bool setBaud(uint32_t baud) override { return inner_->setBaud(baud); }
        bool write(const uint8_t* bytes, size_t count) override {
            if (count == 2 && bytes[0] == '6' && bytes[1] == 'P' && ++entries_ == 2) {
                chip_.setProgramWord(0x1A, 0x3603);
            }
            return inner_->write(bytes, count);
        }
        std::optional<uint8_t> readByte() override { return inner_->readByte(); }
        bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) override {
            return inner_->waitReadable(clock, startMs, limitMs);
        }
        bool lineGone() const override { return inner_->lineGone(); }

    private:
        std::unique_ptr<SerialDevice> inner_;
        sim::EmulatedChip& chip_;
        int& entries_;
    };
    int entries = 0;
    serial.opener = [&, inner = serial.opener](
                        const std::string& name,
                        SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
        std::unique_ptr<SerialDevice> device = inner(name, failure);
        if (!device) {
            return nullptr;
        }
        return std::make_unique<ChangingAtSecondEntry>(std::move(device), chip, entries);
    };
    const FastWriteResult result = FastWriteSession(s, named);
    ASSERT_EQ(result.mismatches.size(), 1u);
    EXPECT_EQ(result.mismatches[0].address, 0x1Au);
    EXPECT_EQ(result.mismatches[0].found, 0x3603);
    EXPECT_EQ(s.sessionFailed, 1);
}

// Rising clock edges after the chip's last entry into programming mode.
size_t clocksOfTheLastEntry(const sim::EmulatedChip& chip) {
    size_t rises = 0;
    bool clock = false;
    for (const sim::LineChange& change : chip.lineLog()) {
        if (change.line == 'M' && change.level) {
            rises = 0;
        } else if (change.line == 'C') {
            rises += change.level && !clock ? 1 : 0;
            clock = change.level;
        }
    }
    return rises;
}

// A one-word write --fast through blocks: the first entry's read of program
// memory shows whether a smaller chip could be in the socket (its counter
// would wrap: word a + 512 of a 16F83 reads as word a). When it cannot, the
// second entry steps no further than the word it writes, which its block
// reads back; when it can, every word is passed again so that the wrap
// check finds the counter where word 0 answers.
TEST_F(BoardFramesTest, AOneWordFastWriteStopsAtTheWordUnlessASmallerChipMayBeThere) {
    struct Case {
        const char* what;
        uint32_t period;  // the image repeats every so many words
        bool passesAll;
    };
    const Case cases[] = {{"halves differ", 1024, false}, {"halves alike", 512, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chip = sim::EmulatedChip(ChipKind::PIC16F84);
        chip.setLineLogging(true);
        programmer.saysWhoItIs(true);
        ui.boxes.clear();
        s.options.autoChipErase = 1;
        ImageMask named;
        for (uint32_t w = 0; w < 1024; ++w) {
            const uint16_t word = static_cast<uint16_t>(((w % c.period) * 0x2D + 0x1357) & 0x3FFF);
            chip.setProgramWord(w, word);
            s.image.putWord(codeOffset(w), word);
            named[codeOffset(w)] = named[codeOffset(w) + 1] = true;
        }
        s.image.putWord(codeOffset(77), 0x0123);
        const FastWriteResult result = FastWriteSession(s, named);
        EXPECT_EQ(s.sessionFailed, 0);
        EXPECT_EQ(result.wordsProgrammed, 1u);
        EXPECT_EQ(result.wordsSkipped, 1023u);
        EXPECT_TRUE(result.mismatches.empty());
        EXPECT_EQ(chip.programWord(77), 0x0123);
        EXPECT_EQ(chip.programWord(589), s.image.word(codeOffset(589)));
        // A word passed costs 28 clocks (Read Data, the word, Increment Address).
        const size_t clocks = clocksOfTheLastEntry(chip);
        if (c.passesAll) {
            EXPECT_GT(clocks, 1024u * 28);
        } else {
            EXPECT_LT(clocks, 200u * 28);
        }
        EXPECT_FALSE(chip.inProgrammingMode());
    }
}

// A board that announced itself just after the opening, and then answers the
// first "6P" late, after the link has sent it again: the two answers must
// not stand in for the frames that follow.
TEST(BoardAnnouncement, AFirstFrameAnsweredLateLeavesNoAnswerForTheNextFrames) {
    VirtualClock clock;
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    test::SerialScript script{clock};
    SerialLinkState serial{test::scriptedSerialOpener(script)};
    serial.boardFramesAllowed = false;  // the frames that follow are the link's own
    s.portAddress = 3;
    s.serial = &serial;
    const std::string identity = "#Iburnet-board 1.0 1\n\r";
    int readies = 0;
    script.onFrame = [&](test::SerialScript& sc, const test::Frame& frame) {
        const std::string text(frame.begin(), frame.end());
        if (text == "6P" && ++readies == 1) {
            sc.sendAfter(1, "#Aburnet-board 1.0 1\n\r");
            sc.sendAfter(300, identity + "POK\n\r");
        } else if (text == "6P") {
            sc.sendAfter(200, identity + "POK\n\r");
        } else if (text == "#S00004B00\r") {
            sc.sendAfter(100, "#S00004B00\n\r");
        } else if (text == "6R") {
            sc.sendAfter(1, "1234OK\n\rOK\n\r");
        } else {
            sc.sendAfter(1, "OK\n\rOK\n\r");
        }
    };
    enterProgramMode(s);
    sendCommand(s, 4);
    EXPECT_EQ(readDataWord(s), 0x1234);
    leaveProgramMode(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(readies, 2);
    ASSERT_GE(script.frames.size(), 3u);
    EXPECT_EQ(std::string(script.frames[2].begin(), script.frames[2].end()), "#S00004B00\r");
}

TEST(BoardLines, TheIdentityLineNamesTheBoardItsFirmwareAndItsProtocol) {
    using test::checkedText;
    const auto board = identityInLine(checkedText("#Aburnet-board 1.2 3"));
    ASSERT_TRUE(board.has_value());
    EXPECT_EQ(*board, (BoardIdentity{"burnet-board", "1.2", 3}));
    // Protocol 1 sent its lines without number and check.
    EXPECT_EQ(identityInLine("#Iburnet-board 1.0 1"), (BoardIdentity{"burnet-board", "1.0", 1}));
    std::string garbled = checkedText("#Aburnet-board 1.2 3");
    garbled[4] = 'v';
    const std::vector<std::string> none = {
        "#Aburnet-board 1.2 3",  // a checked protocol's line must be checked
        garbled,
        checkedText("#Aburnet-board 1.2 1"),  // protocol 1 had no check
        checkedText("#Aburnet-board 1.2"),
        checkedText("#Aburnet-board 1.2 x"),
        checkedText("#Sburnet-board 1.2 3"),
        checkedText("#Aa b 3 extra"),
        "#Aburnet-board 1.2",
    };
    for (const std::string& line : none) {
        EXPECT_FALSE(identityInLine(line).has_value()) << line;
    }
}

}  // namespace
}  // namespace burnet
