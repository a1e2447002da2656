// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An emulated enhanced mid-range chip on the emulated printer-port adapter,
// driven through the real line driver on virtual time.

#include <string>

#include "chip/families/EnhancedChips.h"
#include "chip/families/EnhancedMidrange.h"
#include "sim/families/EnhancedChip.h"
#include "support/EmulatedProgrammer.h"

namespace burnet::sim::test {

struct EnhancedRig : burnet::test::EmulatedProgrammer {
    explicit EnhancedRig(const char* name) : facts(*findEnhancedChip(name)) {
        chip = EmulatedChip(facts);
        s.portAddress = 0x378;
    }

    EnhancedChipModel& model() { return *chip.enhanced(); }
    // Whether MCLR was ever at VPP.
    bool mclrEverAtVpp() const {
        for (const LineChange& change : chip.lineLog()) {
            if (change.line == 'M' && change.level) {
                return true;
            }
        }
        return false;
    }
    std::string violationText() const {
        std::string text;
        for (const TimingViolation& v : chip.violations()) {
            text += v.what + "\n";
        }
        return text;
    }

    const EnhancedChip& facts;
};

}  // namespace burnet::sim::test
