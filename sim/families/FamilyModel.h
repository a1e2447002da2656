// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated chip's rules per family (chip/families): what its erase
// commands do. Sizes, device IDs, waits and protection bits are the chip's
// own, from its chip file; a chip of a family listed here is emulated with
// no code of its own.

#include <string>

#include "chip/DeviceTable.h"

namespace burnet::sim {

struct FamilyModel {
    const char* family;  // the chip family's name
    // 1 and 7 before 8 at 0x2007 erase the chip even when protected
    // (DS30262, DS30189).
    bool protectionErase;
    // 9 and 11 erase at once and time themselves, from the configuration
    // memory the ID words and the configuration word too (DS41196); else
    // they arm the erase a Begin Programming carries out.
    bool bulkErasesTimeThemselves;
    // Bulk Erase Program Memory from counter 0 takes the configuration word
    // too, and the ID words only from configuration memory (DS41204).
    bool programEraseTakesConfigWord;
    // A code-protected chip reads 0 from every program word but the last,
    // its OSCCAL (DS41191, section 4.0).
    bool lastWordReadsThroughProtection;
};

// The model of a chip's family; nullptr when the emulated chip has none.
const FamilyModel* familyModelOf(const DeviceEntry& chip);

}  // namespace burnet::sim
