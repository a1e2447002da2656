// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/EnhancedImageMap.h"

#include <string>

namespace burnet {

void putEnhancedImage(MemoryImage& image, const ImageLayout& l, const EnhancedImage& chip) {
    for (uint32_t a = 0; a < chip.program.size() && a < l.codeSlots; ++a) {
        image.putWord(l.codeOffset(a), chip.program[a]);
    }
    for (uint32_t i = 0; i < kEnhancedIdWords; ++i) {
        image.putWord(l.configOffset(kEnhancedConfigBase + i), chip.ids[i]);
    }
    image.putWord(l.configOffset(kEnhancedConfig1Address), chip.config1);
    image.putWord(l.configOffset(kEnhancedConfig2Address), chip.config2);
    for (uint32_t c = 0; c < chip.data.size() && c < l.dataCells; ++c) {
        image.put(l.dataOffset(c), chip.data[c]);
    }
}

EnhancedImage enhancedImageOf(const MemoryImage& image, const ImageLayout& l,
                              const EnhancedChip& chip) {
    EnhancedImage out = erasedEnhancedImage(chip);
    for (uint32_t a = 0; a < out.program.size() && a < l.codeSlots; ++a) {
        out.program[a] = image.word(l.codeOffset(a)) & 0x3FFF;
    }
    for (uint32_t i = 0; i < kEnhancedIdWords; ++i) {
        out.ids[i] = image.word(l.configOffset(kEnhancedConfigBase + i)) & 0x3FFF;
    }
    out.config1 = image.word(l.configOffset(kEnhancedConfig1Address)) & 0x3FFF;
    out.config2 = image.word(l.configOffset(kEnhancedConfig2Address)) & 0x3FFF;
    for (uint32_t c = 0; c < out.data.size() && c < l.dataCells; ++c) {
        out.data[c] = image.at(l.dataOffset(c));
    }
    return out;
}

const DeviceEntry* enhancedRow(const EnhancedChip& chip) {
    for (const DeviceEntry& row : builtInDevices()) {
        if (row.enhanced != nullptr && std::string(row.enhanced->name) == chip.name) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace burnet
