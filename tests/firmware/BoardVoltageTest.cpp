// SPDX-License-Identifier: GPL-3.0-or-later
// The board's voltage frame and its checks, under simavr: MCLR at 13 V,
// 11 V or 9 V or, in low-voltage programming, PGM high and then MCLR at VDD, the pump
// running only at 9 V for VDD; VPP and VDD measured again once MCLR and the
// chip's load are on; a USB port too weak refused before anything comes on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RawBoard.h"
#include "firmware/core/BoardFrames.h"

namespace burnet {
namespace {

using sim::ChipKind;
using test::RawBoard;

const std::string kIdentity = "#Iburnet-board " BURNET_BOARD_FIRMWARE_VERSION " 3";

enum class Entered { No, HighVoltage, LowVoltage };

// A chip of the chip files by its short name ("12F683").
ChipKind kindNamed(const std::string& name) {
    for (const ChipKind kind : sim::chipKinds()) {
        if (name == sim::chipName(kind)) {
            return kind;
        }
    }
    ADD_FAILURE() << "no chip " << name;
    return ChipKind::PIC16F84;
}

TEST(BoardVoltage, TheNextEntryTakesTheVoltageAndPgmLineAskedAndOnlyWithSuppliesThatFit) {
    struct Case {
        const char* what;
        ChipKind kind;
        rig::BoardSupplies supplies;
        const char* frame;
        std::vector<std::string> replies;
        Entered entered;
        bool vppStageOn;  // D2 came on at all
        bool pgmRose;     // PGM (RB4 and the ICSP header) driven high
        bool vpp9V;
    };
    rig::BoardSupplies sagging;
    sagging.vppLoadDropMv = 1200;
    rig::BoardSupplies weakUsb;
    weakUsb.usbMv = 4300;
    rig::BoardSupplies clampAt13;
    clampAt13.vpp9Mv = 13350;
    rig::BoardSupplies railHigh;
    railHigh.vpp9Mv = 12000;
    const Case cases[] = {
        {"13 V, PGM held low",
         ChipKind::PIC16F628A,
         {},
         "#E01\r#V0001\r",
         {"#E01", "#V0001", kIdentity, "POK"},
         Entered::HighVoltage,
         true,
         false,
         false},
        {"9 V",
         kindNamed("12F629"),
         {},
         "#V0100\r",
         {"#V0100", kIdentity, "POK"},
         Entered::HighVoltage,
         true,
         false,
         true},
        {"11 V",
         kindNamed("12F683"),
         {},
         "#V0400\r",
         {"#V0400", kIdentity, "POK"},
         Entered::HighVoltage,
         true,
         false,
         false},
        {"9 V asked, the clamp at 13 V",
         ChipKind::PIC16F84A,
         clampAt13,
         "#V0100\r",
         {"#V0100", "#Fthe programmer board measures VPP 13.4 V (8.7-9.0 V needed)", kIdentity,
          "OK"},
         Entered::No,
         false,
         false,
         true},
        {"low voltage",
         ChipKind::PIC16F628A,
         {},
         "#V0201\r",
         {"#V0201", kIdentity, "POK"},
         Entered::LowVoltage,
         false,
         true,
         true},
        {"low voltage, the clamp not at 9 V",
         ChipKind::PIC16F628A,
         railHigh,
         "#V0201\r",
         {"#V0201",
          "#Fthe programmer board measures VPP 12.0 V (9.0 V or less needed in low-voltage mode)",
          kIdentity, "OK"},
         Entered::No,
         false,
         false,
         true},
        {"VPP sags under the chip's load",
         ChipKind::PIC16F628A,
         sagging,
         "",
         {"#Fthe programmer board measures VPP 12.1 V (12.9-13.4 V needed)", kIdentity, "OK"},
         Entered::No,
         true,
         false,
         false},
        {"USB too low",
         ChipKind::PIC16F628A,
         weakUsb,
         "",
         {"#Fthe programmer board measures 4.29 V on the Nano's 5V pin, below what a USB port "
          "of 4.75 V gives: plug it into a powered hub or another USB port",
          kIdentity, "OK"},
         Entered::No,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawBoard raw(c.kind);
        raw.board.setSupplies(c.supplies);
        raw.send(std::string(c.frame) + "6P");
        raw.runMs(600);
        EXPECT_EQ(raw.lines(), c.replies);
        EXPECT_EQ(raw.chip.inProgrammingMode(), c.entered != Entered::No);
        EXPECT_EQ(raw.chip.inLowVoltageMode(), c.entered == Entered::LowVoltage);
        const uint64_t pgmUp = raw.firstOnNs(RawBoard::kPgmRb4Bit, 0);
        EXPECT_EQ(raw.firstOnNs(RawBoard::kVppOnBit, 0) != 0, c.vppStageOn);
        EXPECT_EQ(pgmUp != 0, c.pgmRose);
        EXPECT_EQ(raw.firstOnNs(RawBoard::kIcspPgmBit, 0, true) != 0, c.pgmRose);
        EXPECT_EQ(raw.firstOnNs(RawBoard::kVpp9VBit, 0, true) != 0, c.vpp9V);
        if (c.vpp9V) {
            EXPECT_FALSE(raw.pumpAt13VSince(0)) << "13 V made for a 9 V or low-voltage entry";
        }
        if (c.entered == Entered::LowVoltage) {
            EXPECT_LT(pgmUp, raw.mclrAtVddSince(0)) << "PGM high before MCLR rises to VDD";
            EXPECT_TRUE(raw.board.vddOnMclr());
        }
        if (c.entered == Entered::No) {
            // A refusal leaves the socket as it found it.
            EXPECT_FALSE(raw.board.vddOn());
            EXPECT_FALSE(raw.board.pumpRunning());
            EXPECT_FALSE(raw.board.pgmHigh());
        }
        raw.send("6O");
        raw.runMs(20);
        EXPECT_EQ(raw.lines(), std::vector<std::string>{"OK"});
        EXPECT_FALSE(raw.chip.inProgrammingMode());
        EXPECT_FALSE(raw.board.pgmHigh());
        EXPECT_FALSE(raw.board.vpp9V());
        EXPECT_TRUE(raw.chip.violations().empty());
    }
}

// The chip sees MCLR within its own VIHH only when the host asks for the
// level its chip file names: a 12F683 (VIHH 10-13 V, DS41204H) at 11 V, not
// at the 13 V mode's 13.35 V; a 16F84A (12-14 V) at 13 V, not at 9 V.
TEST(BoardVoltage, TheEmulatedChipSaysWhenMclrIsOutsideItsOwnVihh) {
    struct Case {
        const char* chip;
        const char* frame;
        uint16_t mclrMv;  // what the chip is told MCLR has
        bool violation;
    };
    const Case cases[] = {
        {"12F683", "#V0400\r", 11000, false},
        {"12F683", "", 13350, true},
        {"16F84A", "", 13350, false},
        {"16F84A", "#V0100\r", 8800, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.frame);
        RawBoard raw(kindNamed(c.chip));
        raw.send(std::string(c.frame) + "6P");
        raw.runMs(600);
        EXPECT_TRUE(raw.board.vppOnMclr());
        EXPECT_EQ(raw.chip.vppMv(), c.mclrMv);
        std::string seen;
        for (const auto& v : raw.chip.violations()) {
            seen += v.what + "\n";
        }
        EXPECT_EQ(seen.find("outside the chip's VIHH") != std::string::npos, c.violation) << seen;
    }
}

// The emulated chip keeps to the documents' order: the wrong one does not
// enter, and the board's own entry does only with the chip's LVP bit set.
TEST(BoardVoltage, LowVoltageEntryNeedsTheLvpBitOfTheChipInTheSocket) {
    RawBoard raw(ChipKind::PIC16F628A);
    raw.chip.setConfigWord(0x2007, 0x3F7F);  // LVP clear
    raw.send("#V0201\r6P");
    raw.runMs(400);
    EXPECT_EQ(raw.lines(), (std::vector<std::string>{"#V0201", kIdentity, "POK"}));
    EXPECT_FALSE(raw.chip.inProgrammingMode()) << "the chip runs its program";
    EXPECT_TRUE(raw.board.vddOnMclr());
}

TEST(BoardVoltage, TheVoltageFrameHoldsForTheNextEntryOnlyAndRefusesWhatTheBoardCannotDo) {
    RawBoard raw(ChipKind::PIC16F84A);
    struct Step {
        const char* bytes;
        std::vector<std::string> replies;
    };
    const Step steps[] = {
        {"#V0500\r", {"#V?"}},    // a mode the board does not have
        {"#V040001\r", {"#V?"}},  // 11 V for a chip of 9 V at most
        {"#V0200\r", {"#V?"}},    // low voltage without a PGM pin
        {"#V0003\r", {"#V?"}},
        {"#V01\r", {"#V?"}},
        {"#V0100\r6P", {"#V0100", kIdentity, "POK"}},
        {"6O", {"OK"}},
        {"6P", {kIdentity, "POK"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bytes);
        raw.send(s.bytes);
        raw.runMs(400);
        EXPECT_EQ(raw.lines(), s.replies);
    }
    // The last entry, after the 9 V one, is at 13 V again.
    EXPECT_FALSE(raw.board.vpp9V());
    EXPECT_TRUE(raw.board.vppOnMclr());
}

// The board test's levels of the second board: each line as its level
// asks; the pump runs with VDD, at 13 V (A3 at 0 V) only for the level that
// puts it on MCLR, at 11 V for level 9.
TEST(BoardVoltage, TheSecondBoardsStaticLevelsDriveThePgmLinesAnd9VAndTheLowVoltageEntry) {
    RawBoard raw;
    struct Step {
        const char* frame;
        const char* start;
        bool rb4, rb3, icsp, mclrAtVdd, vppOnMclr, vpp9V, pump, vpp13V;
    };
    const Step steps[] = {
        {"#L05\r", "#L5 VPP 8.", true, false, true, false, false, true, true, false},
        {"#L06\r", "#L6 VPP 8.", false, true, true, false, false, true, true, false},
        {"#L07\r", "#L7 VPP 8.", true, false, true, true, false, true, true, false},
        {"#L08\r", "#L8 VPP 8.", false, false, false, false, true, true, true, false},
        {"#L02\r", "#L2 VPP 13.", false, false, false, false, true, false, true, true},
        {"#L09\r", "#L9 VPP 10.9", false, false, false, false, true, false, true, false},
        {"#L07\r", "#L7 VPP 8.", true, false, true, true, false, true, true, false},
        {"#L00\r", "#L0 VPP 4.", false, false, false, false, false, false, false, true},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.frame);
        raw.send(st.frame);
        raw.runMs(400);
        const std::vector<std::string> replies = raw.lines();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].rfind(st.start, 0), 0u) << replies[0];
        EXPECT_NE(replies[0].find(", USB 4.9"), std::string::npos) << replies[0];
        const rig::BoardLineState& last = raw.board.lineRecord().back();
        const uint8_t b = last.ddrB & last.portB;
        EXPECT_EQ(raw.board.pgmHigh(), st.rb4);
        EXPECT_EQ((b & 0x08) != 0, st.rb3);
        EXPECT_EQ((b & RawBoard::kIcspPgmBit) != 0, st.icsp);
        EXPECT_EQ(raw.board.vddOnMclr(), st.mclrAtVdd);
        EXPECT_EQ(raw.board.vppOnMclr(), st.vppOnMclr);
        EXPECT_EQ(raw.board.vpp9V(), st.vpp9V);
        EXPECT_EQ(raw.board.pumpRunning(), st.pump);
        EXPECT_EQ(raw.board.vpp13V(), st.vpp13V);
    }
    raw.send("#H\r");
    raw.runMs(50);
    EXPECT_EQ(raw.lines(), std::vector<std::string>{"#H13V 11V 9V LVP"});
}

}  // namespace
}  // namespace burnet
