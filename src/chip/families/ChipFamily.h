// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The families of chips the program can program: each is the algorithm a
// set of chips shares (how the chip is erased, where its configuration word
// lies), named by the chip files; a chip's own numbers come from its
// stanza. A new family is one more row here, and the sessions and the
// emulated chip taught its algorithm.

#include <cstdint>
#include <span>
#include <string>

#include "chip/ChipProfile.h"

namespace burnet {

struct ChipFamily {
    const char* name;  // as a chip file names it: "PIC16F8X"
    EraseKind erase;
    uint32_t configWordAddress;  // the (first) configuration word
    // Programmed by the enhanced mid-range's own algorithm
    // (EnhancedMidrange.h) from the chip's DeviceEntry::enhanced figures.
    bool enhanced;
};

std::span<const ChipFamily> chipFamilies();

// The family of that name, in any case; nullptr for none.
const ChipFamily* findChipFamily(const std::string& name);

// "PIC16F8X or PIC16F62xA", for messages.
std::string chipFamilyNames();

}  // namespace burnet
