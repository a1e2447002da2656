// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of the board's checked frames, against scripted boards in
// virtual time: an answer that fails its check is asked for again and a line
// that stays unreliable fails; a board of protocol 1 gets the plain frames;
// after the entry, the board's fault or announcement line, or a line longer
// than any it sends, ends the chip operation at once.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "chip/BoardBlocks.h"
#include "chip/ChipOperations.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "platform/StopSignals.h"
#include "serial/ScriptedSerial.h"
#include "serial/SerialTestSupport.h"
#include "support/CheckedLines.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using test::checkedLineOf;

constexpr char kWho[] = "#Iburnet-board 1.1 2";
constexpr char kInvalidReply[] = "Fatal error:\n\nInvalid reply from programmer !!!\n\n";

// The number of a checked frame the host sent ("#G0440" "07" check CR).
uint8_t numberOf(const std::string& frame) {
    return static_cast<uint8_t>(std::stoul(frame.substr(frame.size() - 7, 2), nullptr, 16));
}

struct Rig {
    Rig() {
        s.portAddress = 3;
        s.serial = &serial;
        serial.note = [this](const std::string& text) { notes.push_back(text); };
    }
    VirtualClock clock;
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    test::SerialScript script{clock};
    SerialLinkState serial{test::scriptedSerialOpener(script)};
    std::vector<std::string> notes;
    // How often each block frame's letter came.
    std::vector<std::string> blockFrames;
};

// A board of the checked protocol; reply says what it sends for the n-th
// try (from 1) of each block frame, given the frame's number.
void boardAnswering(Rig& r, std::function<std::string(int tryNumber, uint8_t number)> reply) {
    r.script.onFrame = [&r, reply](test::SerialScript& sc, const test::Frame& frame) {
        const std::string text(frame.begin(), frame.end());
        if (text == "6P") {
            sc.sendAfter(1, checkedLineOf(kWho) + "POK\n\r");
        } else if (text[0] == '#') {
            r.blockFrames.push_back(test::withoutCheck(text));
            int tries = 0;
            for (const std::string& f : r.blockFrames) {
                tries += f == r.blockFrames.back();
            }
            sc.sendAfter(1, reply(tries, numberOf(text)));
        } else if (text == "6R") {
            sc.sendAfter(1, "1234OK\n\rOK\n\r");
        } else {
            sc.sendAfter(1, "OK\n\rOK\n\r");
        }
    };
}

std::string twoWords(uint8_t number) {
    return checkedLineOf("#G040212340567", number);
}

std::vector<uint16_t> readTwo(Rig& r, bool& done) {
    std::vector<uint16_t> words(2, 0);
    enterProgramMode(r.s);
    EXPECT_TRUE(blocksOffered(r.s));
    done = readInBlocks(r.s, 4, 2, [&](uint32_t i, uint16_t w) { words[i] = w; });
    return words;
}

TEST(CheckedFrames, AnAnswerThatDidNotArriveWholeIsAskedForAgain) {
    struct Case {
        const char* what;
        std::function<std::string(uint8_t)> first;  // the first answer, garbled
    };
    const std::vector<Case> cases = {
        {"a digit changed",
         [](uint8_t n) {
             std::string line = twoWords(n);
             line[6] = '7';
             return line;
         }},
        {"a digit lost",
         [](uint8_t n) {
             std::string line = twoWords(n);
             line.erase(8, 1);
             return line;
         }},
        {"the board refused the frame", [](uint8_t) { return checkedLineOf("#!"); }},
        {"an answer to an earlier frame, then nothing",
         [](uint8_t n) { return twoWords(static_cast<uint8_t>(n - 1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        boardAnswering(
            r, [&c](int tries, uint8_t n) { return tries == 1 ? c.first(n) : twoWords(n); });
        bool done = false;
        EXPECT_EQ(readTwo(r, done), (std::vector<uint16_t>{0x1234, 0x0567}));
        EXPECT_TRUE(done);
        EXPECT_EQ(r.ui.boxTexts(), std::vector<std::string>{});
        EXPECT_EQ(r.blockFrames, (std::vector<std::string>{"#G0402\r", "#G0402\r"}));
        EXPECT_EQ(r.serial.framesRetried, 1u);
    }
}

TEST(CheckedFrames, ALineThatStaysUnreliableFailsAfterFourTriesAndSaysSo) {
    Rig r;
    boardAnswering(r, [](int, uint8_t n) {
        std::string line = twoWords(n);
        line[3] = '5';
        return line;
    });
    bool done = true;
    readTwo(r, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(r.blockFrames.size(), 4u);
    ASSERT_EQ(r.ui.boxTexts().size(), 1u);
    EXPECT_NE(r.ui.boxTexts()[0].find("The line to the programmer board is unreliable"),
              std::string::npos);
    EXPECT_NE(r.ui.boxTexts()[0].find("--plain-frames"), std::string::npos);
    EXPECT_EQ(r.s.sessionFailed, 1);
    EXPECT_FALSE(r.script.open);
}

// What the board says after the entry ends the operation at once: a chip
// outside programming mode answers nothing true.
TEST(CheckedFrames, AFaultOrAnnouncementLineOrAnOverlongLineAfterTheEntryFailsAtOnce) {
    struct Case {
        const char* what;
        std::string reply;  // to "6R"
        std::string box;
    };
    const std::vector<Case> cases = {
        {"the fault line", checkedLineOf("#Fthe programmer board is not in programming mode"),
         std::string(kInvalidReply) + "the programmer board is not in programming mode\n\n"},
        {"the announcement of a restart", checkedLineOf("#Aburnet-board 1.1 2"),
         std::string(kInvalidReply) + "the programmer board has started afresh (a reset)\n\n"},
        {"a line longer than any", "#" + std::string(100000, '7'),
         std::string(kInvalidReply) + "the programmer sent a line longer than any it may send\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        boardAnswering(r, [](int, uint8_t) { return std::string(); });
        enterProgramMode(r.s);
        r.script.onFrame = [&c](test::SerialScript& sc, const test::Frame&) {
            sc.sendAfter(1, c.reply);
        };
        const uint64_t start = r.clock.nowMs();
        EXPECT_EQ(readDataWord(r.s), -1);
        EXPECT_LT(r.clock.nowMs() - start, 1000u);
        EXPECT_EQ(r.ui.boxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(r.s.sessionFailed, 1);
        EXPECT_FALSE(r.script.open);
    }
}

// A board of protocol 1 checks nothing: it gets the serial link's frames
// alone, and the person is told once to flash it again.
TEST(CheckedFrames, ABoardOfProtocolOneGetsThePlainFramesAndALineToFlashItAgain) {
    Rig r;
    r.script.onFrame = [](test::SerialScript& sc, const test::Frame& frame) {
        const std::string text(frame.begin(), frame.end());
        if (text == "6P") {
            sc.sendAfter(1, "#Iburnet-board 1.0 1\n\rPOK\n\r");
        } else {
            sc.sendAfter(1, text == "6R" ? "0123OK\n\rOK\n\r" : "OK\n\rOK\n\r");
        }
    };
    readCode(r.s, 3);
    readCode(r.s, 3);
    EXPECT_EQ(r.ui.lastStatus(), "Reading Code complete...");
    for (const test::Frame& frame : r.script.frames) {
        EXPECT_NE(frame.front(), '#') << test::hex(frame);
    }
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("flash the board again"), std::string::npos) << r.notes[0];
}

// The line-speed frame's answer must repeat the rate asked for.
TEST(CheckedFrames, ARateAnswerOfAnotherRateFailsTheEntry) {
    Rig r;
    boardAnswering(r, [](int, uint8_t n) { return checkedLineOf("#S00004B01", n); });
    r.script.onFrame = [f = r.script.onFrame, &r](test::SerialScript& sc,
                                                  const test::Frame& frame) {
        const std::string text(frame.begin(), frame.end());
        if (text == "6P" && r.script.frames.size() == 1) {
            // Announced late: the entry is made again and then checked with
            // the rate the board has.
            sc.sendAfter(1, checkedLineOf("#Aburnet-board 1.1 2"));
            return;
        }
        f(sc, frame);
    };
    enterProgramMode(r.s);
    ASSERT_EQ(r.ui.boxTexts().size(), 1u);
    EXPECT_NE(r.ui.boxTexts()[0].find("answered the line speed with #S00004B01"), std::string::npos)
        << r.ui.boxTexts()[0];
    EXPECT_EQ(r.s.sessionFailed, 1);
}

// A stop signal while the board works on a block (or has gone silent) ends
// the exchange at once, without the link's box: the program is asked to stop.
TEST(CheckedFrames, AStopSignalEndsABlockExchangeAtOnce) {
    catchStopSignals();
    Rig r;
    boardAnswering(r, [](int, uint8_t) {
        ::raise(SIGTERM);
        return std::string();
    });
    enterProgramMode(r.s);
    const uint64_t start = r.clock.nowMs();
    const bool done = readInBlocks(r.s, 4, 2, [](uint32_t, uint16_t) {});
    EXPECT_FALSE(done);
    EXPECT_LT(r.clock.nowMs() - start, 1000u);
    EXPECT_EQ(r.ui.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(r.blockFrames.size(), 1u);
    EXPECT_EQ(r.s.sessionFailed, 1);
    clearStopSignal();
}

// A "6P" that goes unanswered (a board still busy, or at its fast rate after
// a killed run) is sent again after a second, not waited on for 100 s; a
// programmer that took both is given the time to answer the second.
TEST(CheckedFrames, AnUnansweredEntryIsSentAgainEverySecond) {
    struct Case {
        const char* what;
        int answered;  // which "6P" is answered, from 1
        std::string answer;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        {"a programmer that answers the second", 2, "POK\n\r", {"6P", "6P"}},
        {"a board that answers the third",
         3,
         checkedLineOf(kWho) + "POK\n\r",
         {"6P", "6P", "6P", "#S00004B00\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.serial.resendEntry = true;
        r.serial.boardFramesAllowed = false;
        int entries = 0;
        r.script.onFrame = [&](test::SerialScript& sc, const test::Frame& frame) {
            const std::string text(frame.begin(), frame.end());
            if (text == "6P" && ++entries == c.answered) {
                sc.sendAfter(1, c.answer);
            } else if (text[0] == '#') {
                sc.sendAfter(1, checkedLineOf("#S00004B00", numberOf(text)));
            }
        };
        const uint64_t start = r.clock.nowMs();
        enterProgramMode(r.s);
        EXPECT_EQ(r.ui.boxTexts(), std::vector<std::string>{});
        std::vector<std::string> sent;
        for (const test::Frame& frame : r.script.frames) {
            sent.push_back(test::withoutCheck(std::string(frame.begin(), frame.end())));
        }
        EXPECT_EQ(sent, c.frames);
        EXPECT_LT(r.clock.nowMs() - start, 1000u * (c.answered + 1));
    }
}

// A board of protocol 2 has no key's entry and no VPP ceiling: the key is
// refused before any chip work with the line to flash the board again, and
// a 9 V entry gets the voltage frame of two bytes it knows.
TEST(CheckedFrames, ABoardOfProtocolTwoIsRefusedTheKeyAndGetsItsOwnVoltageFrame) {
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "the key" : "9 V");
        Rig r;
        std::vector<std::string> sent;
        r.script.onFrame = [&sent](test::SerialScript& sc, const test::Frame& frame) {
            const std::string text(frame.begin(), frame.end());
            sent.push_back(text[0] == '#' ? test::withoutCheck(text) : text);
            if (text[0] == '#' && text[1] == 'I') {
                sc.sendAfter(1, checkedLineOf(kWho, numberOf(text)));
            } else if (text[0] == '#') {
                // Its own frames answered with their payload, as the board does.
                const std::string body = test::withoutCheck(text);
                sc.sendAfter(1, checkedLineOf(body.substr(0, body.size() - 1), numberOf(text)));
            } else if (text == "6P") {
                sc.sendAfter(1, checkedLineOf(kWho) + "POK\n\r");
            } else {
                sc.sendAfter(1, "OK\n\r");
            }
        };
        MclrWaits waits = kStandardMclrWaits;
        waits.vppMv = kVpp9Mv;
        waits.lowVoltage = key;
        waits.lowVoltageKey = key ? kMchpKey : 0;
        enterProgramMode(r.s, waits);
        if (key) {
            ASSERT_EQ(r.ui.boxTexts().size(), 1u);
            EXPECT_NE(
                r.ui.boxTexts()[0].find("by the key needs the programmer board's firmware 1.2 "
                                        "or later, and the board has 1.1: flash it again"),
                std::string::npos)
                << r.ui.boxTexts()[0];
            EXPECT_EQ(sent, std::vector<std::string>{"#I\r"});
        } else {
            EXPECT_EQ(r.ui.boxTexts(), std::vector<std::string>{});
            ASSERT_GE(sent.size(), 2u);
            EXPECT_EQ(sent[1], "#V0100\r");
        }
    }
}

}  // namespace
}  // namespace burnet
