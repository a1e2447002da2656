// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An enhanced mid-range chip's memories in an INHX32 file, as DS41390C
// section 7 lays them out: two bytes a word, low byte first, at twice the
// word's address (program memory from 0, configuration memory 8000h at
// 10000h: the user IDs, the device ID at 1000Ch, the configuration words at
// 1000Eh and 10010h), the data cells one a word at 1E000h, read and written
// by the program's one HEX reader and writer (HexReader.h, HexExport.h) in
// the chip's layout. A read is strict: a bad checksum or a record outside
// those windows (the calibration words among them) stops it with the
// reader's messages and leaves the image as it was.

#include <cstdio>
#include <string>

#include "chip/families/EnhancedChips.h"
#include "chip/families/EnhancedMidrange.h"

namespace burnet {

inline constexpr uint32_t kEnhancedHexConfig = 0x10000;
inline constexpr uint32_t kEnhancedHexData = 0x1E000;

// Merges the file's records into image; an empty error when it was read.
[[nodiscard]] bool readEnhancedHex(std::FILE* file, const EnhancedChip& chip, EnhancedImage& image,
                                   std::string& error);
// The whole image as INHX32 records of 16 bytes; false when a write failed.
[[nodiscard]] bool writeEnhancedHex(std::FILE* file, const EnhancedChip& chip,
                                    const EnhancedImage& image);

}  // namespace burnet
