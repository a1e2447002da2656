// SPDX-License-Identifier: GPL-3.0-or-later
// A PIC16F628A written and read back through the board's firmware in simavr
// by the host's link, in low-voltage programming (PGM high, then MCLR from
// 0 V to VDD, the pump at 9 V for VDD alone) and at high voltage (PGM held
// low).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/ChipOperations.h"
#include "chip/Sessions.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "link/BoardLines.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "serial/SerialTestSupport.h"
#include "sim/EmulatedChip.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

constexpr uint8_t kVppOnBit = 0x04;    // D2: MCLR to the VPP stage
constexpr uint8_t kMclrLowBit = 0x08;  // D3: MCLR held at 0 V
constexpr uint8_t kVddOnBit = 0x10;    // D4
constexpr uint8_t kPgmBit = 0x80;      // D7: RB4/PGM
constexpr uint8_t kVpp9VBit = 0x04;    // D10, PORTB
constexpr int kF628a = 5;

// What the record shows of the board's entries: MCLR rising to VPP (D2) or
// to VDD (VDD on, both stages let go).
struct Entries {
    size_t mclrRises = 0;
    size_t pgmBeforeMclr = 0;  // entries with PGM already high when MCLR rose
    size_t toVpp = 0;
    bool pgmEverHigh = false;
    bool pumpEverAt13V = false;
};

Entries entriesOf(const std::vector<rig::BoardLineState>& record) {
    Entries e;
    bool upWas = false;
    for (const rig::BoardLineState& r : record) {
        const uint8_t on = r.ddrD & r.portD;
        const bool toVpp = (on & kVppOnBit) != 0;
        const bool toVdd = (on & kVddOnBit) && !(on & (kVppOnBit | kMclrLowBit));
        const bool pgm = (on & kPgmBit) != 0;
        // The 2 us between the pull-down letting go and the high side coming
        // on are not an entry of their own.
        const bool up = toVpp || (toVdd && pgm);
        if (up && !upWas) {
            ++e.mclrRises;
            e.pgmBeforeMclr += pgm ? 1 : 0;
            e.toVpp += toVpp ? 1 : 0;
        }
        upWas = up;
        e.pgmEverHigh = e.pgmEverHigh || pgm;
        e.pumpEverAt13V = e.pumpEverAt13V || (r.pump && !(r.ddrB & r.portB & kVpp9VBit));
    }
    return e;
}

struct Bench {
    // bootloader: the board's real bootloader, which the opening of the
    // port runs (DTR); nullptr: a board the opening does not reset.
    explicit Bench(bool lowVoltage, const char* bootloader = nullptr)
        : serial(rig::boardSerialOpener(board,
                                        bootloader ? rig::OpenReset::Dtr : rig::OpenReset::None)) {
        chip.setLineLogging(false);
        std::string error;
        loaded = board.load(BURNET_FIRMWARE_ELF, error) &&
                 (!bootloader || board.loadBootloader(bootloader, error));
        EXPECT_TRUE(loaded) << error;
        if (bootloader) {
            board.runUntilNs(board.nowNs() + 3000000000ull);  // plugged in a while ago
        }
        board.setLineRecording(true);
        ui.device = kF628a;
        s.portAddress = 3;
        s.serial = &serial;
        s.lowVoltage = lowVoltage;
    }
    sim::EmulatedChip chip{sim::ChipKind::PIC16F628A};
    rig::SimavrBoard board{chip};
    rig::BoardClock clock{board};
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial;
    bool loaded = false;
};

TEST(BoardLowVoltage, A16F628AIsWrittenAndReadBackInEitherModeWithItsOwnPinOrder) {
    for (const bool lowVoltage : {true, false}) {
        SCOPED_TRACE(lowVoltage ? "low voltage" : "high voltage");
        Bench b(lowVoltage);
        ASSERT_TRUE(b.loaded);
        b.s.imageLayout = builtInDevices()[kF628a].layout;
        for (uint32_t w = 0; w < 16; ++w) {
            b.s.image.putWord(b.s.imageLayout.codeOffset(w), static_cast<uint16_t>(0x3000 + 7 * w));
        }
        writeCode(b.s, 16);
        EXPECT_EQ(b.ui.boxTexts(), std::vector<std::string>{});
        for (uint32_t w = 0; w < 16; ++w) {
            ASSERT_EQ(b.chip.programWord(w), 0x3000 + 7 * w) << w;
            b.s.image.putWord(b.s.imageLayout.codeOffset(w), 0);
        }
        readCode(b.s, 16);
        EXPECT_EQ(b.ui.lastStatus(), "Reading Code complete...");
        for (uint32_t w = 0; w < 16; ++w) {
            EXPECT_EQ(b.s.image.word(b.s.imageLayout.codeOffset(w)), 0x3000 + 7 * w) << w;
        }
        const Entries e = entriesOf(b.board.lineRecord());
        ASSERT_GE(e.mclrRises, 2u);
        if (lowVoltage) {
            EXPECT_EQ(e.pgmBeforeMclr, e.mclrRises) << "PGM high before MCLR rises, every entry";
            EXPECT_EQ(e.toVpp, 0u) << "MCLR never at VPP";
            EXPECT_FALSE(e.pumpEverAt13V) << "no 13 V made";
        } else {
            EXPECT_FALSE(e.pgmEverHigh) << "PGM held low at high voltage";
            EXPECT_EQ(e.toVpp, e.mclrRises);
            EXPECT_TRUE(e.pumpEverAt13V);
        }
        EXPECT_FALSE(b.board.vddOn());
        EXPECT_FALSE(b.board.pgmHigh());
        EXPECT_TRUE(b.chip.violations().empty());
    }
}

// A board the opening of the port resets, behind either real bootloader:
// the "#I" goes in the reset, the board's announcement says who it is, and
// the entry is made at low voltage all the same.
TEST(BoardLowVoltage, ABoardResetByTheOpeningIsEnteredAtLowVoltageBehindEitherBootloader) {
    for (const char* bootloader : {BURNET_OPTIBOOT_HEX, BURNET_NANO_BOOTLOADER_HEX}) {
        SCOPED_TRACE(bootloader);
        Bench b(true, bootloader);
        ASSERT_TRUE(b.loaded);
        b.chip.setProgramWord(1, 0x2801);
        readCode(b.s, 4);
        EXPECT_EQ(b.ui.boxTexts(), std::vector<std::string>{});
        EXPECT_EQ(b.ui.lastStatus(), "Reading Code complete...");
        EXPECT_EQ(b.board.swallowedBytes(), checkedFrame(kBoardIdentify, {}, 1).size())
            << "the identification frame, in the reset";
        b.s.imageLayout = builtInDevices()[kF628a].layout;
        EXPECT_EQ(b.s.image.word(b.s.imageLayout.codeOffset(1)), 0x2801);
        const Entries e = entriesOf(b.board.lineRecord());
        ASSERT_GE(e.mclrRises, 1u);
        EXPECT_EQ(e.pgmBeforeMclr, e.mclrRises);
        EXPECT_EQ(e.toVpp, 0u);
        EXPECT_FALSE(e.pumpEverAt13V);
        EXPECT_TRUE(b.chip.violations().empty());
    }
}

// A chip whose profile says 9 V: MCLR never sees the pump at 13 V, the
// board's 9 V line (D10) is high whenever the pump runs with MCLR on it.
TEST(BoardLowVoltage, AChipWhoseProfileSays9VIsEnteredAt9VOnly) {
    Bench b(false);
    ASSERT_TRUE(b.loaded);
    b.s.devices[kF628a].caps.vppMv = 9000;
    b.chip.setProgramWord(2, 0x2802);
    readCode(b.s, 4);
    EXPECT_EQ(b.ui.boxTexts(), std::vector<std::string>{});
    b.s.imageLayout = builtInDevices()[kF628a].layout;
    EXPECT_EQ(b.s.image.word(b.s.imageLayout.codeOffset(2)), 0x2802);
    size_t at9V = 0;
    for (const rig::BoardLineState& r : b.board.lineRecord()) {
        const bool mclrOnPump = (r.ddrD & r.portD & kVppOnBit) != 0 && r.pump;
        const bool nineVolts = (r.ddrB & r.portB & 0x04) != 0;  // D10
        EXPECT_FALSE(mclrOnPump && !nineVolts) << "MCLR at 13 V at " << r.ns << " ns";
        at9V += mclrOnPump && nineVolts ? 1 : 0;
    }
    EXPECT_GT(at9V, 0u);
}

// In low-voltage mode a configuration word without LVP would leave a chip
// only high voltage can reach: the Write asks first and, refused, does
// nothing at all.
TEST(BoardLowVoltage, AWriteThatClearsLvpInLowVoltageModeAsksFirst) {
    for (const BoxAnswer answer : {BoxAnswer::Cancel, BoxAnswer::Ok}) {
        SCOPED_TRACE(answer == BoxAnswer::Ok ? "yes" : "no");
        Bench b(true);
        ASSERT_TRUE(b.loaded);
        b.s.options.confirmWriting = 0;
        b.s.options.autoChipErase = 0;
        b.ui.codeMem = false;
        b.ui.dataMem = false;
        b.s.imageLayout = builtInDevices()[kF628a].layout;
        b.s.image.putWord(b.s.imageLayout.configOffset(0x2007), 0x3F7F);  // LVP clear
        b.ui.answers.push_back(answer);
        WriteSession(b.s);
        ASSERT_EQ(b.ui.boxTexts().size(), 1u);
        EXPECT_NE(b.ui.boxTexts()[0].find("0x3F7F clears LVP"), std::string::npos)
            << b.ui.boxTexts()[0];
        EXPECT_EQ(entriesOf(b.board.lineRecord()).mclrRises != 0, answer == BoxAnswer::Ok);
        EXPECT_EQ(b.chip.configWord(0x2007) & 0x0080, answer == BoxAnswer::Ok ? 0 : 0x0080);
    }
}

}  // namespace
}  // namespace burnet
