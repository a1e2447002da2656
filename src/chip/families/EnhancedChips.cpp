// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/EnhancedChips.h"

#include <cctype>
#include <vector>

#include "chip/DeviceTable.h"

namespace burnet {

namespace {

std::string upper(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The chips of the family Enhanced in the chip files, in device-list order.
const std::vector<EnhancedChip>& loadedChips() {
    static const std::vector<EnhancedChip> chips = [] {
        std::vector<EnhancedChip> out;
        for (const DeviceEntry& row : builtInDevices()) {
            if (row.enhanced != nullptr) {
                out.push_back(*row.enhanced);
            }
        }
        return out;
    }();
    return chips;
}

}  // namespace

std::span<const EnhancedChip> enhancedChips() {
    return loadedChips();
}

const EnhancedChip* findEnhancedChip(const std::string& name) {
    const std::string wanted = upper(name);
    for (const EnhancedChip& chip : loadedChips()) {
        const std::string full = chip.name;
        if (wanted == full || "PIC" + wanted == full) {
            return &chip;
        }
    }
    return nullptr;
}

std::string enhancedShortName(const EnhancedChip& chip) {
    return std::string(chip.name).substr(3);
}

}  // namespace burnet
