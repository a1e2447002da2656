// SPDX-License-Identifier: GPL-3.0-or-later
// The notice of a serial programmer that keeps the link waiting, on a
// scripted line in virtual time: once per slow wait, two seconds into it,
// naming the frame, the device and the time-out; nothing for a quick answer.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "link/SlowReplyNotice.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "serial/ScriptedSerial.h"
#include "support/ScriptedUi.h"

namespace burnet::cli {
namespace {

constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kStartMs = 7000;

struct Notice {
    uint64_t atMs;  // since the start
    std::string text;
    bool operator==(const Notice&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Notice& n) {
    return out << n.atMs << " ms: " << n.text;
}

struct Rig {
    Rig() {
        s.portAddress = 3;
        s.serial = &serial;
    }
    VirtualClock clock{kStartMs * kNsPerMs};
    PortBank ports{[](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; }};
    test::ScriptedUi ui;
    LinkState s{clock, ports, ui};
    test::SerialScript script{clock};
    std::vector<Notice> notices;
    SerialLinkState serial{withSlowReplyNotice(
        test::scriptedSerialOpener(script), "/dev/ttyUSB0", [this](const std::string& text) {
            notices.push_back({clock.nowMs() - kStartMs, text});
        })};
};

std::string waitingFor(const std::string& frame) {
    return "waiting for the serial programmer on /dev/ttyUSB0 to answer " + frame +
           "; it gives up 100 s after the frame went out";
}

struct Case {
    const char* what;
    std::vector<uint64_t> pauses;  // before each acknowledgement of the frames, ms
    std::vector<Notice> notices;
};

TEST(SlowReplyNotice, ComesOnceASlowWaitHasLastedTwoSeconds) {
    const std::vector<Case> cases = {
        {"an answer within the two seconds", {1999}, {}},
        {"an answer after five seconds",
         {5000},
         {{2000, waitingFor("6P (enter programming mode)")}}},
        {"no answer at all", {}, {{2000, waitingFor("6P (enter programming mode)")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.script.onFrame = [&c](test::SerialScript& sc, const test::Frame&) {
            if (!c.pauses.empty()) {
                sc.sendAfter(c.pauses.front(), "POK\n\r");
            }
        };
        enterProgramMode(r.s);
        EXPECT_EQ(r.notices, c.notices);
        // The link itself is as it was: a silent programmer still times out.
        EXPECT_EQ(r.s.sessionFailed, c.pauses.empty() ? 1 : 0);
    }
}

TEST(SlowReplyNotice, EachSlowWaitOfASessionHasItsOwn) {
    Rig r;
    r.script.onFrame = test::wellBehavedProgrammer();
    enterProgramMode(r.s);
    ASSERT_TRUE(r.notices.empty());
    // A command whose two acknowledgements come three seconds apart, then a
    // data word answered at once.
    r.script.onFrame = [](test::SerialScript& sc, const test::Frame& frame) {
        if (frame.size() > 1 && frame[1] == 'K') {
            sc.sendAfter(3000, "OK\n\r");
            sc.sendAfter(6000, "OK\n\r");
        } else {
            sc.sendAfter(1, "OK\n\rOK\n\r");
        }
    };
    const uint64_t before = r.clock.nowMs() - kStartMs;
    sendCommand(r.s, 2);
    sendDataWord(r.s, 0x3FF2);
    EXPECT_EQ(r.notices, (std::vector<Notice>{{before + 2000, waitingFor("6K (command 2)")},
                                              {before + 5000, waitingFor("6K (command 2)")}}));
    EXPECT_EQ(r.s.sessionFailed, 0);
}

TEST(SlowReplyNotice, NamesEachFrameOfTheLink) {
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{'6', 'P'}, "6P (enter programming mode)"},
        {{'6', 'O'}, "6O (leave programming mode)"},
        {{'6', 'K', 8}, "6K (command 8)"},
        {{'6', 'W', 0xF2, 0x3F}, "6W (data word 0x3FF2)"},
        {{'6', 'R'}, "6R (read a data word)"},
        {{'6', 'K'}, "a frame"},
        {{'X'}, "a frame"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(describeFrame(bytes.data(), bytes.size()), text);
    }
}

TEST(SlowReplyNotice, ALineThatGoesEndsTheWaitThroughTheNotice) {
    Rig r;
    r.script.goneAtMs = kStartMs + 500;  // unplugged before anything came back
    enterProgramMode(r.s);
    EXPECT_EQ(r.ui.boxTexts(),
              std::vector<std::string>{"Fatal error:\n\nTimeout at com port !!!\n\n"});
    EXPECT_EQ(r.clock.nowMs() - kStartMs, 500u);
    EXPECT_EQ(r.notices, std::vector<Notice>{});
}

}  // namespace
}  // namespace burnet::cli
