// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link against a scripted programmer, in virtual time: frames,
// acknowledgements, the word read, the time-out and every failure.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptedSerial.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using test::Frame;
using test::SerialScript;

constexpr char kTimeoutBox[] = "Fatal error:\n\nTimeout at com port !!!\n\n";
constexpr char kOpenBox[] = "Fatal error:\n\nCould not open com port !!!\n\n";
constexpr char kTimeoutsBox[] = "Fatal error:\n\nCould not set timeouts !!!\n\n";
constexpr char kParamsBox[] = "Fatal error:\n\nCould not set params !!!\n\n";
constexpr char kNotInitializedBox[] = "Fatal error:\n\nCould not initialize programmer !!!";
constexpr char kInvalidReplyBox[] = "Fatal error:\n\nInvalid reply from programmer !!!\n\n";
constexpr char kCommunicationError[] = "Communication error with programmer";

constexpr uint64_t kNsPerMs = 1000000;

// One programmer link on a scripted line, the clock starting at startMs.
struct Rig {
    explicit Rig(uint64_t startMs = 5000) : clock(startMs * kNsPerMs) {
        s.portAddress = 3;
        s.serial = &serial;
    }

    VirtualClock clock;
    PortBank ports{[](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; }};
    test::ScriptedUi ui;
    LinkState s{clock, ports, ui};
    SerialScript script{clock};
    SerialLinkState serial{test::scriptedSerialOpener(script)};

    // Enters programming mode with a programmer that answers properly, then
    // leaves the answers to the test.
    void enterReady() {
        script.onFrame = test::wellBehavedProgrammer();
        enterProgramMode(s);
        script.onFrame = nullptr;
        ASSERT_TRUE(ui.boxes.empty());
        ASSERT_TRUE(script.open);
    }
    // Answers the next frames with these replies, each after its pause (ms).
    void answerWith(std::vector<std::pair<uint64_t, std::string>> replies) {
        script.onFrame = [replies](SerialScript& sc, const Frame&) {
            uint64_t at = 0;
            for (const auto& [pause, bytes] : replies) {
                at += pause;
                sc.sendAfter(at, bytes);
            }
        };
    }
    std::vector<std::string> boxTexts() const { return ui.boxTexts(); }
};

// What the link ended in after entering programming mode.
enum class Outcome { Ready, NotInitialized, TimedOut };

void expectOutcome(const Rig& r, Outcome outcome, const std::string& what) {
    SCOPED_TRACE(what);
    switch (outcome) {
        case Outcome::Ready:
            EXPECT_TRUE(r.ui.boxes.empty());
            EXPECT_TRUE(r.script.open);
            EXPECT_EQ(r.s.linkTimeout, 0);
            EXPECT_EQ(r.s.sessionFailed, 0);
            break;
        case Outcome::NotInitialized:
            EXPECT_EQ(r.boxTexts(), std::vector<std::string>{kNotInitializedBox});
            EXPECT_TRUE(r.script.open);
            EXPECT_EQ(r.s.linkTimeout, 0);
            EXPECT_EQ(r.s.sessionFailed, 1);
            break;
        case Outcome::TimedOut:
            EXPECT_EQ(r.boxTexts(), std::vector<std::string>{kTimeoutBox});
            EXPECT_FALSE(r.script.open);
            EXPECT_EQ(r.s.linkTimeout, 1);
            EXPECT_EQ(r.s.sessionFailed, 1);
            EXPECT_STREQ(r.s.statusText, kCommunicationError);
            break;
    }
}

// --- the wait ---------------------------------------------------------------

TEST(SerialLinkWait, SilentProgrammerTimesOutAtExactly100000MsEvenAcrossTheTickWrap) {
    for (const uint64_t startMs : {uint64_t{5000}, uint64_t{0xFFFFFFFFu} - 30000}) {
        SCOPED_TRACE(startMs);
        Rig r(startMs);
        const uint32_t start = r.clock.nowMs();
        enterProgramMode(r.s);

        EXPECT_EQ(static_cast<uint32_t>(r.clock.nowMs() - start), kReplyTimeoutMs);
        expectOutcome(r, Outcome::TimedOut, "silent");
        ASSERT_EQ(r.ui.boxes.size(), 1u);
        EXPECT_EQ(r.ui.boxes[0].title, "Burnet Error");
        EXPECT_EQ(r.ui.boxes[0].style, BoxStyle::Error);
        EXPECT_FALSE(r.ui.boxes[0].owned);
        // Written, not shown: the status bar gets it when it is next published.
        for (const auto& shown : r.ui.statuses) {
            EXPECT_NE(shown, kCommunicationError);
        }
        // The wait sleeps through the silence instead of polling it.
        EXPECT_LE(r.script.readCalls, 4u);
        EXPECT_LE(r.script.waitCalls, 2u);
    }
}

TEST(SerialLinkWait, AcknowledgementCountsOnlyWhenItsCrArrivesBeforeTheLimit) {
    struct Case {
        uint64_t crAtMs;
        Outcome outcome;
    };
    const Case cases[] = {
        {1, Outcome::Ready}, {99999, Outcome::Ready}, {100000, Outcome::TimedOut}};
    for (const auto& c : cases) {
        Rig r;
        r.script.onFrame = [c](SerialScript& sc, const Frame&) {
            sc.sendAfter(0, "POK\n");
            sc.sendAfter(c.crAtMs, "\r");
        };
        const uint32_t start = r.clock.nowMs();
        enterProgramMode(r.s);
        expectOutcome(r, c.outcome, "CR at " + std::to_string(c.crAtMs));
        EXPECT_EQ(r.clock.nowMs() - start, std::min<uint64_t>(c.crAtMs, kReplyTimeoutMs));
    }
}

TEST(SerialLinkWait, OnlyRepliesEndingInOkLfCrAcknowledgeAndEnterNeedsTheP) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, std::string>> replies;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"plain", {{1, "POK\n\r"}}, Outcome::Ready},
        {"error lines first", {{1, "BUSY\r"}, {5, "ERR\n\r"}, {5, "POK\n\r"}}, Outcome::Ready},
        {"CR before LF", {{1, "POK\r\n"}}, Outcome::TimedOut},
        {"CR before LF, then a good one", {{1, "POK\r\n"}, {3, "POK\n\r"}}, Outcome::Ready},
        {"no P", {{1, "OK\n\r"}}, Outcome::NotInitialized},
        {"P in the reply before", {{1, "P\r"}, {1, "OK\n\r"}}, Outcome::NotInitialized},
        {"noise before the P", {{1, "xyP"}, {1, "OK\n\r"}}, Outcome::Ready},
        {"long pauses between bytes",
         {{1, "P"}, {30000, "O"}, {30000, "K"}, {30000, "\n"}, {9000, "\r"}},
         Outcome::Ready},
        {"error lines until the limit",
         {{1, "ERR\n\r"}, {99998, "ERR\n\r"}, {2, "POK\n\r"}},
         Outcome::TimedOut},
    };
    for (const auto& c : cases) {
        Rig r;
        r.answerWith(c.replies);
        enterProgramMode(r.s);
        expectOutcome(r, c.outcome, c.what);
    }
}

TEST(SerialLinkWait, InputPendingBeforeEnterIsDiscardedAndNeverReachesTheWindow) {
    struct Case {
        const char* what;
        const char* pending;
        std::vector<std::pair<uint64_t, std::string>> replies;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"a stale acknowledgement", "POK\n\r", {}, Outcome::TimedOut},
        {"a stale P", "xxP", {{1, "OK\n\r"}}, Outcome::NotInitialized},
        {"a stale half reply", "PO", {{1, "K\n\r"}}, Outcome::TimedOut},
    };
    for (const auto& c : cases) {
        Rig r;
        r.script.sendAfter(0, c.pending);
        r.answerWith(c.replies);
        enterProgramMode(r.s);
        expectOutcome(r, c.outcome, c.what);
    }
}

TEST(SerialLinkWait, BytesAfterAnAcknowledgementAreReadByTheNextWait) {
    Rig r;
    r.answerWith({{1, "POK\n\rOK\n\r"}});
    enterProgramMode(r.s);
    r.answerWith({{1, "OK\n\r"}});  // with the one left over, the two a command needs
    const uint32_t start = r.clock.nowMs();
    sendCommand(r.s, 6);
    expectOutcome(r, Outcome::Ready, "left-over acknowledgement");
    EXPECT_LT(r.clock.nowMs() - start, 10u);
}

// --- frames -------------------------------------------------------------------

TEST(SerialLinkFrames, EachPrimitiveSendsItsFrameInOneWrite) {
    struct Case {
        const char* what;
        void (*run)(LinkState&);
        Frame frame;
    };
    const Case cases[] = {
        {"command 8", [](LinkState& s) { sendCommand(s, 8); }, {0x36, 0x4B, 0x08}},
        {"command 0x47, all eight bits",
         [](LinkState& s) { sendCommand(s, 0x47); },
         {0x36, 0x4B, 0x47}},
        {"word 0x3FFF", [](LinkState& s) { sendDataWord(s, 0x3FFF); }, {0x36, 0x57, 0xFF, 0x3F}},
        {"word 0xFFFF, all sixteen bits",
         [](LinkState& s) { sendDataWord(s, 0xFFFF); },
         {0x36, 0x57, 0xFF, 0xFF}},
        {"word 0x0102, low byte first",
         [](LinkState& s) { sendDataWord(s, 0x0102); },
         {0x36, 0x57, 0x02, 0x01}},
        {"read", [](LinkState& s) { (void)readDataWord(s); }, {0x36, 0x52}},
        {"leave", leaveProgramMode, {0x36, 0x4F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.enterReady();
        EXPECT_EQ(test::hex(r.script.frames.at(0)), "36 50");
        r.script.onFrame = test::wellBehavedProgrammer();
        c.run(r.s);
        ASSERT_EQ(r.script.frames.size(), 2u);
        EXPECT_EQ(test::hex(r.script.frames[1]), test::hex(c.frame));
        EXPECT_TRUE(r.ui.boxes.empty());
        EXPECT_EQ(r.s.linkTimeout, 0);
    }
}

TEST(SerialLinkFrames, LeaveClosesThePortAfterItsAcknowledgement) {
    Rig r;
    r.enterReady();
    r.answerWith({{1, "OK\n\r"}});
    leaveProgramMode(r.s);
    EXPECT_FALSE(r.script.open);
    EXPECT_FALSE(serialPortOpen(r.s));
    EXPECT_TRUE(r.ui.boxes.empty());
    EXPECT_EQ(r.s.sessionFailed, 0);
}

// --- the word read ------------------------------------------------------------

TEST(SerialLinkRead, TheWordTravelsAsFourHexDigitsInTheFirstAcknowledgement) {
    struct Case {
        std::vector<std::pair<uint64_t, std::string>> replies;  // the first acknowledgement
        int32_t word;                                           // -1: an invalid reply
    };
    const std::vector<Case> cases = {
        {{{1, "2805OK\n\r"}}, 0x2805},
        {{{1, "0000OK\n\r"}}, 0},
        {{{1, "3FFFOK\n\r"}}, 0x3FFF},
        {{{1, "ab1234OK\n\r"}}, -1},  // exactly four digits after the line before
        {{{1, "11132OK\n\r"}}, -1},   // a digit doubled on the way
        {{{1, "ERR\n\r"}, {1, "0001OK\n\r"}}, 1},
        {{{1, "2"}, {50, "A"}, {50, "0"}, {50, "5OK\n"}, {50, "\r"}}, 0x2A05},
        {{{1, "4000OK\n\r"}}, -1},
        {{{1, "3fffOK\n\r"}}, 0x3FFF},  // lower-case digits are the same digits
        {{{1, "0a05OK\n\r"}}, 0x0A05},
        {{{1, "4abcOK\n\r"}}, -1},
        {{{1, "805OK\n\r"}}, -1},
        {{{1, "OK\n\r"}}, -1},
        {{{1, "28\r"}, {1, "05OK\n\r"}}, -1},
        {{{1, "28G5OK\n\r"}}, -1},
        {{{1, "2805 OK\n\r"}}, -1},
    };
    for (const auto& c : cases) {
        Rig r;
        r.enterReady();
        auto replies = c.replies;
        replies.push_back({1, "OK\n\r"});
        r.answerWith(replies);
        const uint32_t start = r.clock.nowMs();
        const int32_t word = readDataWord(r.s);
        SCOPED_TRACE(c.replies.front().second);
        EXPECT_EQ(word, c.word);
        if (c.word >= 0) {
            expectOutcome(r, Outcome::Ready, "valid word");
        } else {
            EXPECT_EQ(r.boxTexts(), std::vector<std::string>{kInvalidReplyBox});
            EXPECT_FALSE(r.script.open);
            EXPECT_EQ(r.s.linkTimeout, 1);
            EXPECT_EQ(r.s.sessionFailed, 1);
            EXPECT_LT(r.clock.nowMs() - start, 1000u);  // no wait for the second acknowledgement
        }
    }
}

// --- failures -----------------------------------------------------------------

TEST(SerialLinkFailures, SetUpFailuresShowTheirBoxAndLeaveThePortAsTheyShould) {
    struct Case {
        const char* box;
        bool SerialScript::*fails;
        bool openAfter;
    };
    const Case cases[] = {
        {kOpenBox, &SerialScript::openFails, false},
        {kTimeoutsBox, &SerialScript::immediateReadsFail, false},
        {kParamsBox, &SerialScript::lineParametersFail, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        Rig r;
        r.script.*c.fails = true;
        r.script.onFrame = test::wellBehavedProgrammer();
        enterProgramMode(r.s);
        EXPECT_EQ(r.boxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(r.ui.boxes.at(0).title, "Burnet Error");
        EXPECT_EQ(r.script.open, c.openAfter);
        EXPECT_EQ(r.s.sessionFailed, 1);
        EXPECT_EQ(r.s.linkTimeout, 0);
        EXPECT_TRUE(r.script.frames.empty());  // "6P" never went out
    }
}

TEST(SerialLinkFailures, EveryPrimitiveTimesOutOnAMissingAcknowledgement) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, std::string>> replies;
        void (*run)(LinkState&);
    };
    const std::vector<Case> cases = {
        {"command, no acknowledgement", {}, [](LinkState& s) { sendCommand(s, 4); }},
        {"command, one acknowledgement", {{7, "OK\n\r"}}, [](LinkState& s) { sendCommand(s, 4); }},
        {"word, no acknowledgement", {}, [](LinkState& s) { sendDataWord(s, 0x1234); }},
        {"word, one acknowledgement",
         {{7, "OK\n\r"}},
         [](LinkState& s) { sendDataWord(s, 0x1234); }},
        {"read, no acknowledgement", {}, [](LinkState& s) { EXPECT_EQ(readDataWord(s), -1); }},
        {"read, one acknowledgement",
         {{7, "2805OK\n\r"}},
         [](LinkState& s) { EXPECT_EQ(readDataWord(s), -1); }},
        {"leave", {}, leaveProgramMode},
    };
    for (const auto& c : cases) {
        Rig r;
        r.enterReady();
        r.answerWith(c.replies);
        const uint32_t start = r.clock.nowMs();
        c.run(r.s);
        expectOutcome(r, Outcome::TimedOut, c.what);
        const uint32_t firstAck = c.replies.empty() ? 0 : 7;
        EXPECT_EQ(r.clock.nowMs() - start, firstAck + kReplyTimeoutMs) << c.what;
        EXPECT_EQ(r.script.frames.size(), 2u) << c.what;
    }
}

TEST(SerialLinkFailures, ALineThatGoesEndsTheWaitAtOnceAsATimeOut) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, std::string>> replies;  // before the line goes
        void (*run)(LinkState&);
    };
    const std::vector<Case> cases = {
        {"command", {}, [](LinkState& s) { sendCommand(s, 4); }},
        {"command, one acknowledgement", {{7, "OK\n\r"}}, [](LinkState& s) { sendCommand(s, 4); }},
        {"word", {}, [](LinkState& s) { sendDataWord(s, 0x1234); }},
        {"read", {}, [](LinkState& s) { EXPECT_EQ(readDataWord(s), -1); }},
        {"read, one acknowledgement",
         {{7, "2805OK\n\r"}},
         [](LinkState& s) { EXPECT_EQ(readDataWord(s), -1); }},
        {"read, half a reply", {{7, "28"}}, [](LinkState& s) { EXPECT_EQ(readDataWord(s), -1); }},
        {"leave", {}, leaveProgramMode},
    };
    constexpr uint64_t kGoneAfterMs = 9;
    for (const auto& c : cases) {
        Rig r;
        r.enterReady();
        r.answerWith(c.replies);
        const uint32_t start = r.clock.nowMs();
        r.script.goneAtMs = start + kGoneAfterMs;
        c.run(r.s);
        expectOutcome(r, Outcome::TimedOut, c.what);
        EXPECT_EQ(r.clock.nowMs() - start, kGoneAfterMs) << c.what;
        EXPECT_EQ(r.script.frames.size(), 2u) << c.what;
    }
    // Programming mode entered on a line that is gone already.
    Rig r;
    r.script.goneAtMs = r.clock.nowMs();
    const uint32_t start = r.clock.nowMs();
    enterProgramMode(r.s);
    expectOutcome(r, Outcome::TimedOut, "enter");
    EXPECT_EQ(r.clock.nowMs(), start);
}

TEST(SerialLinkFailures, PrimitivesOnAPortThatIsNotOpenTouchNothing) {
    struct Primitive {
        const char* what;
        void (*run)(LinkState&);
    };
    const Primitive primitives[] = {
        {"command", [](LinkState& s) { sendCommand(s, 6); }},
        {"word", [](LinkState& s) { sendDataWord(s, 1); }},
        {"read", [](LinkState& s) { EXPECT_EQ(readDataWord(s), -1); }},
        {"leave", leaveProgramMode},
    };
    // How the port came to be closed.
    struct Closer {
        const char* what;
        void (*close)(Rig&);
    };
    const Closer closers[] = {
        {"open failed",
         [](Rig& r) {
             r.script.openFails = true;
             enterProgramMode(r.s);
         }},
        {"time-out closed it",
         [](Rig& r) {
             r.enterReady();
             sendCommand(r.s, 6);
         }},
        {"no serial link attached",
         [](Rig& r) {
             r.s.serial = nullptr;
             enterProgramMode(r.s);
         }},
    };
    for (const auto& closer : closers) {
        for (const auto& p : primitives) {
            SCOPED_TRACE(std::string(closer.what) + ", " + p.what);
            Rig r;
            closer.close(r);
            ASSERT_FALSE(r.script.open);
            ASSERT_EQ(r.ui.boxes.size(), 1u);
            const size_t frames = r.script.frames.size();
            const uint32_t before = r.clock.nowMs();
            r.s.linkTimeout = 0;
            p.run(r.s);
            EXPECT_EQ(r.s.linkTimeout, 1);
            EXPECT_EQ(r.s.sessionFailed, 1);
            EXPECT_EQ(r.ui.boxes.size(), 1u);
            EXPECT_EQ(r.script.frames.size(), frames);
            EXPECT_EQ(r.clock.nowMs(), before);
        }
    }
}

TEST(SerialLinkFailures, EnterOpensAPortLeftOpenAfresh) {
    Rig r;
    r.answerWith({{1, "OK\n\r"}});
    enterProgramMode(r.s);  // no P: the port stays open
    ASSERT_TRUE(r.script.open);
    r.script.onFrame = test::wellBehavedProgrammer();
    r.ui.boxes.clear();
    r.s.sessionFailed = 0;  // as the next session starts
    enterProgramMode(r.s);
    expectOutcome(r, Outcome::Ready, "second enter");
    EXPECT_EQ(r.script.openedNames.size(), 2u);
    closeSerialPort(r.s);
    EXPECT_FALSE(r.script.open);
}

// --- the port name ------------------------------------------------------------

TEST(SerialLinkPort, EverySerialSelectionOpensCom3) {
    for (const uint32_t address : {0u, 1u, 2u, 3u, 4u, 9u}) {
        Rig r;
        r.s.portAddress = address;
        r.script.onFrame = test::wellBehavedProgrammer();
        enterProgramMode(r.s);
        EXPECT_EQ(r.script.openedNames, std::vector<std::string>{"COM3"}) << address;
        EXPECT_TRUE(r.ui.boxes.empty()) << address;
    }
}

}  // namespace
}  // namespace burnet
