// SPDX-License-Identifier: GPL-3.0-or-later
// The board's own safety in its firmware, under simavr: it measures VPP and
// VDD before a chip sees them, leaves programming mode by itself when the
// host goes quiet, restarts through its watchdog when the firmware hangs, and
// holds the board test's static levels.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "firmware/core/BoardFrames.h"
#include "firmware/rig/SimavrBoard.h"
#include "sim/EmulatedChip.h"
#include "support/CheckedLines.h"

namespace burnet {
namespace {

constexpr uint64_t kNsPerMs = 1000000;
constexpr char kIdentity[] = "#Iburnet-board " BURNET_BOARD_FIRMWARE_VERSION " 3";
constexpr char kAnnouncement[] = "#Aburnet-board " BURNET_BOARD_FIRMWARE_VERSION " 3";

class BoardSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
        board.setLineRecording(true);
        runMs(20);
        lines();  // the announcement
    }
    void runMs(uint64_t ms) { board.runUntilNs(board.nowNs() + ms * kNsPerMs); }
    // The board's frames ("#E01\r") go with their numbers and checks.
    void send(const std::string& text) {
        const std::string bytes = test::withChecks(text, number_);
        board.sendToBoard(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // The lines the board has sent by now, each without its LF CR.
    std::vector<std::string> lines() {
        auto& out = board.fromBoard();
        while (!out.empty() && out.front().ns <= board.nowNs()) {
            pending_ += static_cast<char>(out.front().byte);
            out.pop_front();
        }
        std::vector<std::string> done;
        for (size_t end; (end = pending_.find("\n\r")) != std::string::npos;) {
            done.push_back(test::bodyOf(pending_.substr(0, end)));
            pending_.erase(0, end + 2);
        }
        return done;
    }
    // The last time the record shows the line bit of PORTD set (driven), or 0.
    uint64_t lastOnNs(uint8_t portDBit) const {
        uint64_t at = 0;
        bool was = false;
        for (const auto& r : board.lineRecord()) {
            const bool on = (r.ddrD & r.portD & portDBit) != 0;
            if (was && !on) {
                at = r.ns;
            }
            was = on;
        }
        return at;
    }

    // The first time from fromNs on that the record shows the line bit of
    // PORTD going on, or 0.
    uint64_t firstOnNs(uint8_t portDBit, uint64_t fromNs) const {
        bool was = true;
        for (const auto& r : board.lineRecord()) {
            const bool on = (r.ddrD & r.portD & portDBit) != 0;
            if (r.ns >= fromNs && !was && on) {
                return r.ns;
            }
            was = on;
        }
        return 0;
    }

    sim::EmulatedChip chip{sim::ChipKind::PIC16F84};
    rig::SimavrBoard board{chip};
    std::string pending_;
    uint8_t number_ = 0;
};

constexpr uint8_t kVddOnBit = 0x10;  // D4
constexpr uint8_t kVppOnBit = 0x04;  // D2

TEST_F(BoardSafetyTest, ProgrammingModeIsRefusedWithTheMeasuredSupplyOutOfRange) {
    struct Case {
        const char* what;
        rig::BoardSupplies supplies;
        std::vector<std::string> replies;
    };
    const Case cases[] = {
        {"VPP fits", {13050, 4400, 4600}, {kIdentity, "POK"}},
        {"VPP low",
         {11230, 4400, 4600},
         {"#Fthe programmer board measures VPP 11.2 V (12.9-13.4 V needed)", kIdentity, "OK"}},
        {"VPP high, never shown inside the range",
         {13910, 4400, 4600},
         {"#Fthe programmer board measures VPP 13.9 V (12.9-13.4 V needed)", kIdentity, "OK"}},
        {"VDD low",
         {13050, 4400, 4380},
         {"#Fthe programmer board measures VDD 4.3 V (4.5 V or more needed)", kIdentity, "OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.setSupplies(c.supplies);
        send("6P");
        runMs(400);
        EXPECT_EQ(lines(), c.replies);
        const bool entered = c.replies.back() == "POK";
        EXPECT_EQ(chip.inProgrammingMode(), entered);
        EXPECT_EQ(board.vppOnMclr(), entered);
        // A refusal leaves the socket without supply and the pump standing.
        EXPECT_EQ(board.vddOn(), entered);
        EXPECT_EQ(board.pumpRunning(), entered);
        send("6O");
        runMs(20);
        EXPECT_EQ(lines(), std::vector<std::string>{"OK"});
    }
    EXPECT_TRUE(chip.violations().empty());
}

// The entry-order frame: VPP on MCLR before the socket's supply for the next
// entry only; the usual entry raises VDD first.
TEST_F(BoardSafetyTest, TheEntryOrderFrameDecidesWhetherVppOrVddComesOnFirst) {
    struct Case {
        const char* what;
        const char* frame;
        std::vector<std::string> replies;
        bool vppFirst;
    };
    const Case cases[] = {
        {"no frame", "", {kIdentity, "POK"}, false},
        {"VDD first", "#E00\r", {"#E00", kIdentity, "POK"}, false},
        {"VPP first", "#E01\r", {"#E01", kIdentity, "POK"}, true},
        {"an order it does not know", "#E02\r", {"#E?", kIdentity, "POK"}, false},
        {"VPP first, then the usual entry again", "", {kIdentity, "POK"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t from = board.nowNs();
        send(std::string(c.frame) + "6P");
        runMs(400);
        EXPECT_EQ(lines(), c.replies);
        ASSERT_TRUE(chip.inProgrammingMode());
        const uint64_t vppOn = firstOnNs(kVppOnBit, from);
        const uint64_t vddOn = firstOnNs(kVddOnBit, from);
        ASSERT_NE(vppOn, 0u);
        ASSERT_NE(vddOn, 0u);
        if (c.vppFirst) {
            EXPECT_LT(vppOn, vddOn) << "VPP on MCLR before VDD";
        } else {
            EXPECT_LT(vddOn, vppOn) << "VDD before VPP on MCLR";
        }
        send("6O");
        runMs(20);
        EXPECT_EQ(lines(), std::vector<std::string>{"OK"});
        EXPECT_FALSE(board.vddOn());
        EXPECT_FALSE(board.pumpRunning());
    }
    EXPECT_TRUE(chip.violations().empty());
}

// With VPP first the pump is checked before MCLR sees it, and VDD once it is on.
TEST_F(BoardSafetyTest, AVppFirstEntryIsRefusedWithTheMeasuredSupplyOutOfRange) {
    struct Case {
        const char* what;
        rig::BoardSupplies supplies;
        std::string fault;
        bool vddCameOn;
    };
    const Case cases[] = {
        {"VPP low",
         {11230, 4400, 4600},
         "#Fthe programmer board measures VPP 11.2 V (12.9-13.4 V needed)",
         false},
        {"VDD low",
         {13050, 4400, 4380},
         "#Fthe programmer board measures VDD 4.3 V (4.5 V or more needed)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.setSupplies(c.supplies);
        const uint64_t from = board.nowNs();
        send("#E01\r6P");
        runMs(600);
        const std::vector<std::string> expected = {"#E01", c.fault, kIdentity, "OK"};
        EXPECT_EQ(lines(), expected);
        EXPECT_FALSE(chip.inProgrammingMode());
        EXPECT_FALSE(board.vppOnMclr());
        EXPECT_FALSE(board.vddOn());
        EXPECT_FALSE(board.pumpRunning());
        EXPECT_EQ(firstOnNs(kVppOnBit, from) != 0, c.vddCameOn);
        EXPECT_EQ(firstOnNs(kVddOnBit, from) != 0, c.vddCameOn);
    }
    EXPECT_TRUE(chip.violations().empty());
}

TEST_F(BoardSafetyTest, AHostThatGoesQuietInProgrammingModeLeavesVppThenVddOffWithin10s) {
    const uint64_t lastByteNs = board.nowNs() + 2 * rig::kByteNs;
    send("6P");
    runMs(300);
    ASSERT_EQ(lines().back(), "POK");
    ASSERT_TRUE(chip.inProgrammingMode());
    runMs(9500);
    EXPECT_TRUE(board.vppOnMclr()) << "still in programming mode before 10 s";
    runMs(1300);
    EXPECT_FALSE(chip.inProgrammingMode());
    EXPECT_FALSE(board.vppOnMclr());
    EXPECT_FALSE(board.vddOn());
    EXPECT_FALSE(board.pumpRunning());
    const uint64_t vppOff = lastOnNs(kVppOnBit);
    const uint64_t vddOff = lastOnNs(kVddOnBit);
    EXPECT_LT(vppOff, vddOff) << "VPP goes off before VDD";
    EXPECT_LE(vddOff - lastByteNs, 10100 * kNsPerMs);
    // The board still serves.
    send("6P");
    runMs(300);
    EXPECT_EQ(lines().back(), "POK");
    EXPECT_TRUE(chip.violations().empty());
}

// A host that dies after raising the line's speed: the board goes back to
// 19200 baud with programming mode, so the next host is understood.
TEST_F(BoardSafetyTest, AHostThatGoesQuietAtTheRaisedSpeedFindsTheBoardAt19200Again) {
    send("6P");
    runMs(300);
    ASSERT_EQ(lines().back(), "POK");
    send("#S000F4240\r");
    runMs(50);
    ASSERT_EQ(lines().back(), "#S000F4240");
    ASSERT_NEAR(board.boardBaud(), 1000000u, 5000u);
    board.setLineBaud(1000000);
    runMs(10300);
    EXPECT_FALSE(chip.inProgrammingMode());
    EXPECT_NEAR(board.boardBaud(), rig::kLineBaud, rig::kLineBaud / 200);
    board.setLineBaud(rig::kLineBaud);
    send("6P");
    runMs(300);
    EXPECT_EQ(lines().back(), "POK");
    EXPECT_TRUE(chip.violations().empty());
}

TEST_F(BoardSafetyTest, AHungFirmwareIsResetByTheWatchdogWithEveryStageOff) {
    send("6P");
    runMs(300);
    ASSERT_EQ(lines().back(), "POK");
    board.hangFirmware();
    runMs(100);
    EXPECT_TRUE(board.vppOnMclr()) << "the hung firmware leaves its pins as they were";
    runMs(600);
    EXPECT_EQ(board.watchdogResets(), 1u);
    EXPECT_FALSE(board.vppOnMclr());
    EXPECT_FALSE(board.vddOn());
    EXPECT_FALSE(chip.inProgrammingMode());
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  kAnnouncement,
                  "#Fthe programmer board restarted: its firmware had stopped answering"}));
    send("6P");
    runMs(300);
    EXPECT_EQ(lines().back(), "POK");
    // A firmware that serves is never reset by its watchdog, however long
    // it waits for the host.
    send("6O");
    runMs(30000);
    EXPECT_EQ(board.watchdogResets(), 1u);
}

// "VPP 13.05 V, VDD 4.60 V" at the end of a reply: the two readings in mV.
bool readingsOf(const std::string& line, int& vppMv, int& vddMv) {
    int vppV = 0, vppCv = 0, vddV = 0, vddCv = 0;
    const size_t at = line.find("VPP ");
    if (at == std::string::npos || std::sscanf(line.c_str() + at, "VPP %d.%d V, VDD %d.%d V", &vppV,
                                               &vppCv, &vddV, &vddCv) != 4) {
        return false;
    }
    vppMv = vppV * 1000 + vppCv * 10;
    vddMv = vddV * 1000 + vddCv * 10;
    return true;
}

TEST_F(BoardSafetyTest, TheBoardTestsStaticLevelsHoldWithTheReadings) {
    const rig::BoardSupplies supplies;
    struct Step {
        const char* frame;
        const char* start;  // the reply up to its readings
        bool vdd, vpp, clock, data;
    };
    const Step steps[] = {
        {"#L01\r", "#L1 VPP ", true, false, false, false},
        {"#L02\r", "#L2 VPP ", true, true, false, false},
        {"#L03\r", "#L3 VPP ", true, true, true, false},
        {"#L04\r", "#L4 VPP ", true, true, false, true},
        {"#M\r", "#MVPP ", true, true, false, true},
        {"#L00\r", "#L0 VPP ", false, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        send(s.frame);
        runMs(400);
        const auto replies = lines();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].rfind(s.start, 0), 0u) << replies[0];
        int vpp = 0, vdd = 0;
        ASSERT_TRUE(readingsOf(replies[0], vpp, vdd)) << replies[0];
        // Within the ADC's steps (16 mV on VPP, 5 mV on VDD) of what the rig
        // puts on the dividers.
        EXPECT_NEAR(vpp, s.vdd ? supplies.vppMv : supplies.vppIdleMv, 50);
        EXPECT_NEAR(vdd, s.vdd ? supplies.vddMv : 0, 30);
        EXPECT_EQ(board.vddOn(), s.vdd);
        EXPECT_EQ(board.vppOnMclr(), s.vpp);
        const auto& last = board.lineRecord().back();
        EXPECT_EQ((last.ddrB & last.portB & 0x01) != 0, s.clock);
        EXPECT_EQ((last.ddrB & last.portB & 0x02) != 0, s.data);
    }
    // A level with VPP is refused while VPP does not fit.
    board.setSupplies({12150, 4400, 4600});
    send("#L02\r");
    runMs(400);
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "#L?the programmer board measures VPP 12.1 V (12.9-13.4 V needed)"});
    EXPECT_FALSE(board.vppOnMclr());
    // A level left alone ends by itself, as programming mode does.
    board.setSupplies({});
    send("#L02\r");
    runMs(400);
    lines();
    ASSERT_TRUE(board.vppOnMclr());
    runMs(10500);
    EXPECT_FALSE(board.vppOnMclr());
    EXPECT_FALSE(board.vddOn());
}

}  // namespace
}  // namespace burnet
