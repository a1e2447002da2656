// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which the board's pins enter programming mode when the host's
// link runs a chip operation through the firmware in simavr: VPP on MCLR
// before VDD for the PIC16F628A, VDD first for the PIC16F84A, whether the
// board was reset by the opening of the port or not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/ChipOperations.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "serial/SerialTestSupport.h"
#include "sim/EmulatedChip.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using sim::ChipKind;

constexpr uint8_t kVddOnBit = 0x10;  // D4
constexpr uint8_t kVppOnBit = 0x04;  // D2

// The times the record shows the line bit of PORTD going on (driven high).
std::vector<uint64_t> risingEdges(const std::vector<rig::BoardLineState>& record,
                                  uint8_t portDBit) {
    std::vector<uint64_t> at;
    bool was = false;
    for (const rig::BoardLineState& r : record) {
        const bool on = (r.ddrD & r.portD & portDBit) != 0;
        if (on && !was) {
            at.push_back(r.ns);
        }
        was = on;
    }
    return at;
}

TEST(BoardEntryOrder, TheHostsLinkEntersThe16F628AWithVppFirstAndThe16F84AWithVddFirst) {
    struct Case {
        const char* what;
        ChipKind kind;
        int device;
        rig::OpenReset reset;
        bool vppFirst;
        // The board's entries: with the board not reset, the 16F628A's first
        // one (VDD first, before the board said who it is) is left at once.
        size_t entries;
    };
    const Case cases[] = {
        {"16F628A, the board not reset", ChipKind::PIC16F628A, 5, rig::OpenReset::None, true, 2},
        {"16F628A, the board reset by the opening", ChipKind::PIC16F628A, 5,
         rig::OpenReset::Bootloader, true, 1},
        {"16F84A", ChipKind::PIC16F84A, 3, rig::OpenReset::None, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::EmulatedChip chip{c.kind};
        chip.setLineLogging(false);
        chip.setProgramWord(1, 0x2805);
        rig::SimavrBoard board{chip};
        std::string error;
        ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
        board.setLineRecording(true);
        rig::BoardClock clock{board};
        PortBank ports{test::noPrinterPort()};
        test::ScriptedUi ui;
        ui.device = c.device;
        State s{clock, ports, ui};
        SerialLinkState serial{rig::boardSerialOpener(board, c.reset)};
        s.portAddress = 3;
        s.serial = &serial;
        readCode(s, 4);
        EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
        EXPECT_EQ(ui.lastStatus(), "Reading Code complete...");
        EXPECT_EQ(s.image.word(codeOffset(1)), 0x2805);

        const std::vector<uint64_t> vdd = risingEdges(board.lineRecord(), kVddOnBit);
        const std::vector<uint64_t> vpp = risingEdges(board.lineRecord(), kVppOnBit);
        ASSERT_EQ(vdd.size(), c.entries);
        ASSERT_EQ(vpp.size(), c.entries);
        // The entry the chip was read in: the last one.
        if (c.vppFirst) {
            EXPECT_LT(vpp.back(), vdd.back()) << "VPP on MCLR before VDD";
        } else {
            EXPECT_LT(vdd.back(), vpp.back()) << "VDD before VPP on MCLR";
        }
        EXPECT_FALSE(board.vddOn());
        EXPECT_FALSE(board.vppOnMclr());
        EXPECT_TRUE(chip.violations().empty());
    }
}

}  // namespace
}  // namespace burnet
