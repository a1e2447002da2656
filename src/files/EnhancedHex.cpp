// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/EnhancedHex.h"

#include <memory>

#include "chip/families/EnhancedImageMap.h"
#include "files/HexExport.h"
#include "files/HexReader.h"

namespace burnet {

namespace {

// Whether the configuration word at address is one a file may give: the
// user IDs, the device ID (read, never written) and the two configuration
// words; the calibration words and the rest of 8000h-807Fh are the chip's.
bool fileMayName(uint32_t address) {
    return address < kEnhancedConfigBase + kEnhancedIdWords ||
           address == kEnhancedDeviceIdAddress || address == kEnhancedConfig1Address ||
           address == kEnhancedConfig2Address;
}

}  // namespace

bool readEnhancedHex(std::FILE* file, const EnhancedChip& chip, EnhancedImage& image,
                     std::string& error) {
    const DeviceEntry* row = enhancedRow(chip);
    if (row == nullptr) {
        error = std::string("no chip file gives the ") + chip.name;
        return false;
    }
    const ImageLayout& l = row->layout;
    auto merged = std::make_unique<MemoryImage>();
    auto named = std::make_unique<ImageMask>();
    putEnhancedImage(*merged, l, image);
    char status[kStatusTextSize] = "";
    loadHexFile(file, *merged, l, status, named.get());
    if (status[0] != '\0') {
        error = status;
        return false;
    }
    for (uint32_t address = l.configBase; address < l.configEnd(); ++address) {
        const size_t at = l.configOffset(address);
        if (!fileMayName(address) && ((*named)[at] || (*named)[at + 1])) {
            error = kHexInvalidAddress;
            return false;
        }
    }
    image = enhancedImageOf(*merged, l, chip);
    error.clear();
    return true;
}

bool writeEnhancedHex(std::FILE* file, const EnhancedChip& chip, const EnhancedImage& image) {
    const DeviceEntry* row = enhancedRow(chip);
    if (row == nullptr) {
        return false;
    }
    auto whole = std::make_unique<MemoryImage>();
    putEnhancedImage(*whole, row->layout, image);
    const std::string text =
        completeHexText(*whole, row->layout, row->codeWords, true, true, row->configWords);
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace burnet
