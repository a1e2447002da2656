// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated 16F62xA's low-voltage entry, strictly as DS41196 gives it:
// with the LVP bit set, PGM high at least 5 us before MCLR rises from GND
// to VDD. Any other order, a chip with LVP clear or a chip without PGM
// does not enter, and PGM is held low for the high-voltage entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/EmulatedChip.h"

namespace burnet::sim {
namespace {

// One pin change: PGM ('P') or MCLR ('M'), at a time in us.
struct Change {
    char pin;
    uint64_t us;
    bool pgm;
    MclrLevel mclr;
};

Change pgm(uint64_t us, bool high) {
    return {'P', us, high, MclrLevel::Gnd};
}
Change mclr(uint64_t us, MclrLevel level) {
    return {'M', us, false, level};
}

TEST(LowVoltageEntry, OnlyPgmBeforeMclrToVddWithLvpSetEnters) {
    struct Case {
        const char* what;
        ChipKind kind;
        uint16_t configWord;
        std::vector<Change> changes;
        bool entered;
        bool lowVoltage;
        const char* violation;  // nullptr: none
    };
    const uint16_t lvpSet = 0x3FFF;
    const uint16_t lvpClear = 0x3F7F;
    const Case cases[] = {
        {"PGM, then MCLR to VDD",
         ChipKind::PIC16F628A,
         lvpSet,
         {pgm(10, true), mclr(20, MclrLevel::Vcc)},
         true,
         true,
         nullptr},
        {"MCLR to VDD, then PGM",
         ChipKind::PIC16F628A,
         lvpSet,
         {mclr(10, MclrLevel::Vcc), pgm(20, true)},
         false,
         false,
         nullptr},
        {"PGM only 2 us before MCLR",
         ChipKind::PIC16F628A,
         lvpSet,
         {pgm(10, true), mclr(12, MclrLevel::Vcc)},
         false,
         false,
         "after PGM (hold time 5000 ns)"},
        {"LVP clear",
         ChipKind::PIC16F628A,
         lvpClear,
         {pgm(10, true), mclr(20, MclrLevel::Vcc)},
         false,
         false,
         nullptr},
        {"a chip without PGM",
         ChipKind::PIC16F84A,
         lvpSet,
         {pgm(10, true), mclr(20, MclrLevel::Vcc)},
         false,
         false,
         nullptr},
        {"PGM falls: the mode ends",
         ChipKind::PIC16F628A,
         lvpSet,
         {pgm(10, true), mclr(20, MclrLevel::Vcc), pgm(100, false)},
         false,
         false,
         nullptr},
        {"MCLR falls: the mode ends",
         ChipKind::PIC16F628A,
         lvpSet,
         {pgm(10, true), mclr(20, MclrLevel::Vcc), mclr(100, MclrLevel::Gnd)},
         false,
         false,
         nullptr},
        {"high voltage, PGM low",
         ChipKind::PIC16F628A,
         lvpSet,
         {mclr(20, MclrLevel::Vpp)},
         true,
         false,
         nullptr},
        {"high voltage with PGM high",
         ChipKind::PIC16F628A,
         lvpSet,
         {pgm(10, true), mclr(20, MclrLevel::Vpp)},
         true,
         false,
         "with PGM high"},
        {"PGM raised in high-voltage programming",
         ChipKind::PIC16F628A,
         lvpSet,
         {mclr(20, MclrLevel::Vpp), pgm(100, true)},
         true,
         false,
         "PGM changed in high-voltage programming mode"},
        {"high voltage with PGM high, LVP clear",
         ChipKind::PIC16F628A,
         lvpClear,
         {pgm(10, true), mclr(20, MclrLevel::Vpp)},
         true,
         false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedChip chip(c.kind);
        chip.setConfigWord(0x2007, c.configWord);
        MclrLevel level = MclrLevel::Gnd;
        for (const Change& change : c.changes) {
            const uint64_t ns = change.us * 1000;
            if (change.pin == 'P') {
                chip.setPgm(change.pgm, ns);
            } else {
                level = change.mclr;
                chip.setPins(level, false, false, ns);
            }
        }
        EXPECT_EQ(chip.inProgrammingMode(), c.entered);
        EXPECT_EQ(chip.inLowVoltageMode(), c.lowVoltage);
        std::string violations;
        for (const auto& v : chip.violations()) {
            violations += v.what + "\n";
        }
        if (c.violation == nullptr) {
            EXPECT_EQ(violations, "");
        } else {
            EXPECT_NE(violations.find(c.violation), std::string::npos) << violations;
        }
    }
}

}  // namespace
}  // namespace burnet::sim
