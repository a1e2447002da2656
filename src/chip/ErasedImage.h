#pragma once
// The image an erased chip reads: program, ID and configuration words
// 0x3FFF, the other configuration locations 0x0000 (as the chip reads them),
// data cells 0xFF; the bytes past the chip's areas zero.

#include "chip/MemoryImage.h"

namespace burnet {

void fillAsErasedChip(MemoryImage& image);
void fillWithZeros(MemoryImage& image);

}  // namespace burnet
