// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ErasedImage.h"

namespace burnet {

namespace {

constexpr uint32_t kErasedConfigWords[] = {0x2000, 0x2001, 0x2002, 0x2003, 0x2007};

}  // namespace

void fillWithZeros(MemoryImage& image) {
    for (size_t i = 0; i < MemoryImage::size(); ++i) {
        image.put(i, 0x00);
    }
}

void fillAsErasedChip(MemoryImage& image, const ImageLayout& layout) {
    fillWithZeros(image);
    for (uint32_t w = 0; w < layout.codeSlots; ++w) {
        image.putWord(layout.codeOffset(w), 0x3FFF);
    }
    for (uint32_t address : kErasedConfigWords) {
        image.putWord(layout.configOffset(address), 0x3FFF);
    }
    for (uint32_t c = 0; c < layout.dataCells; ++c) {
        image.put(layout.dataOffset(c), 0xFF);
    }
}

bool chipKeepsConfigWord(uint32_t address) {
    for (uint32_t kept : kErasedConfigWords) {
        if (address == kept) {
            return true;
        }
    }
    return false;
}

}  // namespace burnet
