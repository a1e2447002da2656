// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The image an erased chip reads: program, ID and configuration words
// 0x3FFF, the other configuration locations 0x0000 (as the chip reads them),
// data cells 0xFF; the bytes past the chip's areas zero.

#include <span>

#include "chip/ChipProfile.h"
#include "chip/MemoryImage.h"

namespace burnet {

// The chip's configuration words are given by words; none given: the one at
// configBase + 7 (0x2007).
void fillAsErasedChip(MemoryImage& image, const ImageLayout& layout = kClassicLayout,
                      std::span<const ChipConfigWord> words = {});

// Whether the chip keeps a word at this configuration-memory address (the ID
// words configBase to configBase + 3 and its configuration words); it reads
// 0x0000 at the others.
bool chipKeepsConfigWord(uint32_t address, const ImageLayout& layout = kClassicLayout,
                         std::span<const ChipConfigWord> words = {});
void fillWithZeros(MemoryImage& image);

}  // namespace burnet
