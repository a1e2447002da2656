// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/ChipFamily.h"

#include <cctype>

namespace burnet {

namespace {

constexpr ChipFamily kFamilies[] = {
    // DS30262 and DS30189: commands 0 to 8 and the protection erase (1, 7,
    // 8 at 0x2007); the 16F84A adds Begin Programming Only (24).
    {"PIC16F8X", EraseKind::ProtectionErase, 0x2007, false},
    // DS41196: bulk erases (9, 11) that time themselves, from the
    // configuration memory for a whole chip.
    {"PIC16F62xA", EraseKind::BulkErases, 0x2007, false},
    // DS41191: the same self-timed bulk erases, which also take the
    // factory OSCCAL word and the BG bits of the configuration word.
    {"PIC12F675", EraseKind::BulkErases, 0x2007, false},
    // DS41204: bulk erases that take the configuration word from any
    // counter value and spare the calibration word at 0x2008.
    {"PIC16F6XX", EraseKind::BulkErases, 0x2007, false},
    // DS39589, DS39603, DS39607, DS41287: program memory written a row of
    // write latches at a time (chip/families/RowFacts.h), erased whole by
    // Chip Erase (31).
    {"Rows", EraseKind::ChipEraseCommand, 0x2007, false},
    // DS41390C: 6-bit commands, the configuration memory at 0x8000 (its
    // first word 7 past the base, as every family's), Bulk Erase Program
    // Memory (9) and Data Memory (11) that time themselves, row latches,
    // entry at 9 V or by the key.
    {"Enhanced", EraseKind::BulkErases, 0x2007, true},
};

bool sameName(const std::string& a, const char* b) {
    const std::string other = b;
    if (a.size() != other.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(other[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const ChipFamily> chipFamilies() {
    return kFamilies;
}

const ChipFamily* findChipFamily(const std::string& name) {
    for (const ChipFamily& family : kFamilies) {
        if (sameName(name, family.name)) {
            return &family;
        }
    }
    return nullptr;
}

std::string chipFamilyNames() {
    std::string text;
    for (size_t i = 0; i < std::size(kFamilies); ++i) {
        text += std::string(i == 0                          ? ""
                            : i + 1 == std::size(kFamilies) ? " or "
                                                            : ", ") +
                kFamilies[i].name;
    }
    return text;
}

}  // namespace burnet
