// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ErasedImage.h"

namespace burnet {

namespace {

constexpr uint32_t kIdWords = 4;
constexpr uint32_t kOnlyConfigWord = 7;  // from configBase, when the chip's words are not given

}  // namespace

void fillWithZeros(MemoryImage& image) {
    for (size_t i = 0; i < MemoryImage::size(); ++i) {
        image.put(i, 0x00);
    }
}

void fillAsErasedChip(MemoryImage& image, const ImageLayout& layout,
                      std::span<const ChipConfigWord> words) {
    fillWithZeros(image);
    for (uint32_t w = 0; w < layout.codeSlots; ++w) {
        image.putWord(layout.codeOffset(w), 0x3FFF);
    }
    for (uint32_t a = layout.configBase; a < layout.configEnd(); ++a) {
        if (chipKeepsConfigWord(a, layout, words)) {
            image.putWord(layout.configOffset(a), 0x3FFF);
        }
    }
    for (uint32_t c = 0; c < layout.dataCells; ++c) {
        image.put(layout.dataOffset(c), 0xFF);
    }
}

bool chipKeepsConfigWord(uint32_t address, const ImageLayout& layout,
                         std::span<const ChipConfigWord> words) {
    if (address >= layout.configBase && address < layout.configBase + kIdWords) {
        return true;
    }
    if (words.empty()) {
        return address == layout.configBase + kOnlyConfigWord;
    }
    for (const ChipConfigWord& word : words) {
        if (word.address == address) {
            return true;
        }
    }
    return false;
}

}  // namespace burnet
