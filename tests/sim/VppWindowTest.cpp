// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip's VIHH: MCLR at Vpp with a voltage outside the chip's
// own window (its chip file's vpp) is a violation, once for each rise or
// change; a voltage nobody told it is not judged. The serial programmer's
// emulator tells it the voltage of each of the board's modes.

#include <gtest/gtest.h>

#include <string>

#include "chip/DeviceTable.h"
#include "platform/Clock.h"
#include "sim/EmulatedChip.h"
#include "sim/serial/EmulatedPins.h"

namespace burnet::sim {
namespace {

ChipKind kindNamed(const char* name) {
    const int index = deviceIndexByShortName(name);
    EXPECT_GE(index, 0) << name;
    return static_cast<ChipKind>(index);
}

size_t vihhFaults(const EmulatedChip& chip) {
    size_t n = 0;
    for (const TimingViolation& v : chip.violations()) {
        n += v.what.find("outside the chip's VIHH") != std::string::npos ? 1 : 0;
    }
    return n;
}

TEST(EmulatedChipVihh, AVppOutsideTheChipsOwnWindowIsAViolation) {
    struct Case {
        const char* chip;
        uint16_t mv;
        bool fault;
    };
    const Case cases[] = {
        {"16F84A", 13000, false},  {"16F84A", 11000, true}, {"16F84A", 14100, true},
        {"12F683", 11000, false},  {"12F683", 13300, true}, {"12F683", 9900, true},
        {"16F628A", 13300, false}, {"16F628A", 9000, true}, {"12F675", 9000, false},
        {"16F84A", 0, false},  // not told: not judged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " at " + std::to_string(c.mv) + " mV");
        EmulatedChip chip(kindNamed(c.chip));
        chip.setVppMv(c.mv, 0);
        chip.setPins(MclrLevel::Vcc, false, false, 1000);
        chip.setPins(MclrLevel::Gnd, false, false, 2000);
        EXPECT_EQ(vihhFaults(chip), 0u) << "no fault before MCLR is at Vpp";
        chip.setPins(MclrLevel::Vpp, false, false, 3000);
        EXPECT_EQ(vihhFaults(chip), c.fault ? 1u : 0u);
    }
}

TEST(EmulatedChipVihh, AChangeAtVppIsJudgedAndOneAfterMclrFallsIsNot) {
    EmulatedChip chip(kindNamed("12F683"));
    chip.setVppMv(11000, 0);
    chip.setPins(MclrLevel::Gnd, false, false, 1000);
    chip.setPins(MclrLevel::Vpp, false, false, 2000);
    chip.setVppMv(13300, 3000);  // the clamp moved under the chip
    EXPECT_EQ(vihhFaults(chip), 1u);
    chip.setPins(MclrLevel::Gnd, false, false, 4000);
    chip.setVppMv(11000, 5000);
    chip.setVppMv(13300, 6000);
    EXPECT_EQ(vihhFaults(chip), 1u);
}

TEST(EmulatedChipVihh, TheSerialProgrammersEmulatorTellsTheChipEachModesVoltage) {
    struct Case {
        const char* chip;
        firmware::VppMode mode;
        uint16_t mv;
        bool fault;
    };
    const Case cases[] = {
        {"12F683", firmware::VppMode::Volts11, 11000, false},
        {"12F683", firmware::VppMode::Volts13, 13000, false},  // 13.0 V is still VIHH's
        {"16F84A", firmware::VppMode::Volts9, 9000, true},
        {"16F84A", firmware::VppMode::Volts13, 13000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        VirtualClock clock;
        EmulatedChip chip(kindNamed(c.chip));
        EmulatedPins pins(chip, clock);
        pins.setVppMode(c.mode);
        pins.setVdd(true);
        pins.setMclr(firmware::Mclr::Vpp);
        EXPECT_EQ(chip.vppMv(), c.mv);
        EXPECT_EQ(vihhFaults(chip), c.fault ? 1u : 0u);
    }
}

}  // namespace
}  // namespace burnet::sim
