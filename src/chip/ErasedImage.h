// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The image an erased chip reads: program, ID and configuration words
// 0x3FFF, the other configuration locations 0x0000 (as the chip reads them),
// data cells 0xFF; the bytes past the chip's areas zero.

#include "chip/MemoryImage.h"

namespace burnet {

void fillAsErasedChip(MemoryImage& image, const ImageLayout& layout = kClassicLayout);

// Whether the chip keeps a word at this configuration-memory address (the ID
// words 0x2000-0x2003 and the configuration word 0x2007); it reads 0x0000
// at the others.
bool chipKeepsConfigWord(uint32_t address);
void fillWithZeros(MemoryImage& image);

}  // namespace burnet
