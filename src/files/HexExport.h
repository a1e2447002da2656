// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The complete INHX8M file of an image, in the layout assemblers write:
// what a Read of the command-line tool saves.

#include <cstdint>
#include <string>

#include <span>

#include "chip/ChipProfile.h"
#include "chip/MemoryImage.h"

namespace burnet {

// File byte addresses of the INHX8M layout.
inline constexpr uint32_t kHexIdAddress = 0x4000;          // ID words 0x2000-0x2003
inline constexpr uint32_t kHexConfigWordAddress = 0x400E;  // configuration word 0x2007
inline constexpr uint32_t kHexEepromAddress = 0x4200;      // data cell c at 0x4200 + 2c
inline constexpr uint32_t kIdWords = 4;

// Program words 0 to codeWords - 1 from 0x0000 (when withCode), the ID words
// at 0x4000, the configuration words (0x2007 at 0x400E when none are given),
// the layout's data cells one a word from 0x4200 (when withData), the end
// record; a layout of another base at twice its addresses, as INHX32 past
// 64 KB. Words are written low byte first, as the image holds them high
// byte first.
std::string completeHexText(const MemoryImage& image, const ImageLayout& layout, uint32_t codeWords,
                            bool withCode, bool withData,
                            std::span<const ChipConfigWord> configWords = {});
// The same for the classic layout.
std::string completeHexText(const MemoryImage& image, uint32_t codeWords, bool withCode,
                            bool withData);

}  // namespace burnet
