// SPDX-License-Identifier: GPL-3.0-or-later
// The board as a hobbyist has it: an Uno (optiboot) or an old Nano
// (ATmegaBOOT), no capacitor on RESET, so that DTR resets it when the port
// is opened. The real bootloaders from Debian's arduino-core-avr run in the
// simulated ATmega328P beside the firmware, with their own timing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RawBoard.h"
#include "chip/ChipOperations.h"
#include "firmware/core/BoardFrames.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "serial/SerialTestSupport.h"
#include "sim/EmulatedChip.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

constexpr uint64_t kNsPerMs = 1000000;

struct Board {
    const char* name;
    const char* bootloader;
};

const Board kBoards[] = {
    {"Uno, optiboot", BURNET_OPTIBOOT_HEX},
    {"old Nano, ATmegaBOOT", BURNET_NANO_BOOTLOADER_HEX},
};

// One board with its chip and a host on the board's time.
struct Bench {
    // pluggedInMs: how long the board has had power when the host first opens its port.
    Bench(const Board& b, rig::OpenReset reset, uint64_t pluggedInMs = 3000)
        : serial(rig::boardSerialOpener(board, reset)) {
        std::string error;
        loaded =
            board.load(BURNET_FIRMWARE_ELF, error) && board.loadBootloader(b.bootloader, error);
        EXPECT_TRUE(loaded) << error;
        s.portAddress = 3;
        s.serial = &serial;
        chip.setLineLogging(false);
        // Plugged in a while ago, by default: the firmware has started and announced.
        board.runUntilNs(board.nowNs() + pluggedInMs * kNsPerMs);
    }
    // One chip operation: the first 16 program words read; its board time.
    uint64_t readWordsMs() {
        const uint64_t start = board.nowNs();
        readCode(s, 16);
        return (board.nowNs() - start) / kNsPerMs;
    }

    sim::EmulatedChip chip{sim::ChipKind::PIC16F84};
    rig::SimavrBoard board{chip};
    rig::BoardClock clock{board};
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial;
    bool loaded = false;
};

TEST(BootloaderBoard, TheFirstOpeningResetsTheBoardAndTheLinkWaitsForItsAnnouncement) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Bench capacitor(b, rig::OpenReset::None);
        Bench plain(b, rig::OpenReset::Dtr);
        ASSERT_TRUE(capacitor.loaded && plain.loaded);
        for (uint32_t w = 0; w < 16; ++w) {
            const uint16_t word = static_cast<uint16_t>(0x1000 + 37 * w);
            capacitor.chip.setProgramWord(w, word);
            plain.chip.setProgramWord(w, word);
        }

        const uint64_t withCapacitorMs = capacitor.readWordsMs();
        const uint64_t firstMs = plain.readWordsMs();
        EXPECT_EQ(plain.ui.boxTexts(), std::vector<std::string>{});
        EXPECT_EQ(plain.ui.lastStatus(), "Reading Code complete...");
        // The reset and the bootloader cost their time once, within 2.5 s.
        EXPECT_GT(firstMs, withCapacitorMs + rig::kDtrResetHeldMs);
        EXPECT_LE(firstMs, withCapacitorMs + 2500);
        // The first "6P" went in the reset; the board's own identification
        // came with the answer to the one sent again.
        EXPECT_EQ(plain.board.swallowedBytes(), 2u);
        ASSERT_TRUE(plain.serial.board.has_value());
        EXPECT_EQ(plain.serial.board->name, "burnet-board");

        // DTR stayed up: the next operation finds the firmware running.
        const uint64_t resets = plain.board.resets();
        const uint64_t secondMs = plain.readWordsMs();
        EXPECT_EQ(plain.board.resets(), resets);
        EXPECT_LE(secondMs, withCapacitorMs + 20);
        for (uint32_t w = 0; w < 16; ++w) {
            EXPECT_EQ(plain.s.image.word(codeOffset(w)), 0x1000 + 37 * w) << w;
        }
        EXPECT_TRUE(plain.chip.violations().empty());
    }
}

// The reset of an opening cuts off whatever the board is sending: the host
// finds a stray byte before the announcement of the board that starts again.
TEST(BootloaderBoard, AnOpeningWhileTheBoardSpeaksLeavesNoiseThatHidesNoAnnouncement) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        // Opened while the first, the 8th or the 15th byte of the board's
        // power-up announcement is on its way.
        for (const size_t byteOnTheWay : {1u, 8u, 15u}) {
            SCOPED_TRACE(byteOnTheWay);
            Bench plain(b, rig::OpenReset::Dtr, 0);
            ASSERT_TRUE(plain.loaded);
            const auto& sent = plain.board.fromBoard();
            while (sent.size() < byteOnTheWay || sent.back().ns <= plain.board.nowNs()) {
                ASSERT_LT(plain.board.nowNs(), 3000 * kNsPerMs);
                plain.board.runUntilNs(plain.board.nowNs() + 20000);
            }
            for (uint32_t w = 0; w < 16; ++w) {
                plain.chip.setProgramWord(w, static_cast<uint16_t>(0x0A00 + 5 * w));
            }
            const uint64_t tookMs = plain.readWordsMs();
            EXPECT_EQ(plain.ui.boxTexts(), std::vector<std::string>{});
            EXPECT_EQ(plain.ui.lastStatus(), "Reading Code complete...");
            EXPECT_LE(tookMs, 2500u);
            for (uint32_t w = 0; w < 16; ++w) {
                EXPECT_EQ(plain.s.image.word(codeOffset(w)), 0x0A00 + 5 * w) << w;
            }
        }
    }
}

TEST(BootloaderBoard, TheFirstWriteAfterTheResetIsVerifiedWordForWord) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Bench capacitor(b, rig::OpenReset::None);
        Bench plain(b, rig::OpenReset::Dtr);
        ASSERT_TRUE(capacitor.loaded && plain.loaded);
        uint64_t tookMs[2];
        Bench* benches[2] = {&capacitor, &plain};
        for (int i = 0; i < 2; ++i) {
            State& st = benches[i]->s;
            for (uint32_t w = 0; w < 16; ++w) {
                st.image.putWord(codeOffset(w), static_cast<uint16_t>(0x2800 + 3 * w));
            }
            const uint64_t start = benches[i]->board.nowNs();
            writeCode(st, 16);
            tookMs[i] = (benches[i]->board.nowNs() - start) / kNsPerMs;
        }
        EXPECT_EQ(plain.ui.boxTexts(), std::vector<std::string>{});
        EXPECT_EQ(plain.ui.lastStatus(), "Writing Code complete...");
        EXPECT_LE(tookMs[1], tookMs[0] + 2500);
        for (uint32_t w = 0; w < 16; ++w) {
            EXPECT_EQ(plain.chip.programWord(w), 0x2800 + 3 * w) << w;
        }
        EXPECT_TRUE(plain.chip.violations().empty());
    }
}

TEST(BootloaderBoard, AHostThatDropsDtrAtEveryCloseHasTheBoardResetAtEveryOpening) {
    Bench every(kBoards[0], rig::OpenReset::EveryOpen);
    ASSERT_TRUE(every.loaded);
    const uint64_t firstMs = every.readWordsMs();
    const uint64_t secondMs = every.readWordsMs();
    EXPECT_EQ(every.ui.boxTexts(), std::vector<std::string>{});
    // Each opening waits for the bootloader again.
    EXPECT_GT(secondMs, firstMs / 2);
    EXPECT_EQ(every.board.swallowedBytes(), 4u);
}

// Whether the record from fromNs on ever shows VDD off with VPP still on
// MCLR and its pump running: an order no safe stop takes.
bool unsafeSince(const test::RawBoard& bare, uint64_t fromNs) {
    for (const auto& r : bare.board.lineRecord()) {
        const uint8_t on = r.ddrD & r.portD;
        if (r.ns >= fromNs && (on & test::RawBoard::kVppOnBit) &&
            !(on & test::RawBoard::kVddOnBit) && r.pump) {
            return true;
        }
    }
    return false;
}

TEST(BootloaderBoard, AHungFirmwareMakesTheSocketSafeAndServesAgainBehindEitherBootloader) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        test::RawBoard bare(sim::ChipKind::PIC16F84, b.bootloader);
        ASSERT_TRUE(bare.loaded);
        bare.send("6P");
        bare.runMs(300);
        ASSERT_EQ(bare.lines().back(), "POK");
        ASSERT_TRUE(bare.board.vppOnMclr());
        const uint64_t hungAt = bare.board.nowNs();
        bare.board.hangFirmware();
        // Polled every 10 ms: the socket is safe well before the host could ask again.
        uint64_t safeAt = 0;
        for (int i = 0; i < 100 && safeAt == 0; ++i) {
            bare.runMs(10);
            if (!bare.board.vddOn() && !bare.board.vppOnMclr()) {
                safeAt = bare.board.nowNs();
            }
        }
        ASSERT_NE(safeAt, 0u);
        EXPECT_FALSE(unsafeSince(bare, hungAt));
        EXPECT_FALSE(bare.chip.inProgrammingMode());
        bare.runMs(200);
        EXPECT_EQ(bare.lines(),
                  (std::vector<std::string>{
                      "#Aburnet-board " BURNET_BOARD_FIRMWARE_VERSION " 3",
                      "#Fthe programmer board restarted: its firmware had stopped answering"}));
        bare.send("6P");
        bare.runMs(300);
        EXPECT_LE(bare.board.nowNs() - hungAt, 2000 * kNsPerMs);
        EXPECT_EQ(bare.lines(), (std::vector<std::string>{
                                    "#Iburnet-board " BURNET_BOARD_FIRMWARE_VERSION " 3", "POK"}));
        EXPECT_TRUE(bare.chip.inProgrammingMode());
        // Said once: a firmware that serves is not restarted again.
        bare.send("6O");
        bare.runMs(3000);
        EXPECT_EQ(bare.lines(), std::vector<std::string>{"OK"});
        EXPECT_TRUE(bare.chip.violations().empty());
    }
}

TEST(BootloaderBoard, AHangWithInterruptsOffLeavesTheSocketSafeThroughTheWatchdogsReset) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        test::RawBoard bare(sim::ChipKind::PIC16F84, b.bootloader);
        ASSERT_TRUE(bare.loaded);
        bare.send("6P");
        bare.runMs(300);
        ASSERT_EQ(bare.lines().back(), "POK");
        const uint64_t hungAt = bare.board.nowNs();
        bare.board.hangFirmware(false);
        bare.runMs(1500);
        EXPECT_FALSE(bare.board.vddOn());
        EXPECT_FALSE(bare.board.vppOnMclr());
        EXPECT_FALSE(bare.board.pumpRunning());
        EXPECT_FALSE(unsafeSince(bare, hungAt));
        EXPECT_FALSE(bare.chip.inProgrammingMode());
        bare.lines();
        bare.send("6P");
        bare.runMs(1000);
        const std::vector<std::string> after = bare.lines();
        if (b.bootloader == std::string(BURNET_OPTIBOOT_HEX)) {
            // optiboot turns the watchdog off and starts the firmware.
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after.back(), "POK");
        } else {
            // ATmegaBOOT leaves the watchdog on at 16 ms and resets in
            // itself until the board loses power (unplugged and plugged in
            // again); every pin stays an input.
            EXPECT_EQ(after, std::vector<std::string>{});
            EXPECT_GE(bare.board.pc(), 0x7800u) << "in the boot section";
            EXPECT_FALSE(bare.board.vddOn());
            EXPECT_FALSE(bare.board.pumpRunning());
        }
    }
}

}  // namespace
}  // namespace burnet
