// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads an Intel HEX file of the INHX8M kind, or INHX32 (extended linear
// address records, type 04, for the chips whose addresses go past 64 KB),
// into the image, in the layout of the selected chip. The file is read strictly forward,
// byte by byte; every image byte the file does not name keeps its value. Problems are reported only
// by replacing statusText.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "chip/MemoryImage.h"
#include "link/LinkState.h"

namespace burnet {

inline constexpr char kHexInvalidAddress[] = "Loading Error: Invalid adress !";
inline constexpr char kHexInvalidChecksum[] = "Loading Error: Invalid checksum !";

// Two characters of a record field to a byte. Characters are not checked:
// "a" to "f" are 10 to 15 as "A" to "F" are; any other digit is c - 0x30 up
// to "9" and c - 0x37 above, modulo 256, so only the checksum rejects a
// field that is not hex.
uint8_t hexPairToByte(char high, char low);

// Merges the records of file into image. bound is the number of image bytes
// that may be addressed (4096, the image's size; a larger bound counts as
// 4096). statusText is replaced by one of the two messages above when reading
// stops on an error and left alone otherwise. Every image byte stored is set
// in named, when given. Never writes outside the image, never reads past the
// end of the file; neither seeks nor closes it.
void loadHexFile(std::FILE* file, MemoryImage& image, size_t bound,
                 char (&statusText)[kStatusTextSize], ImageMask* named = nullptr);

// The same into the image of a layout. The classic layout reads as above
// with the bound 4096; any other has three windows only: program words from
// 0x0000, the 128 configuration words from twice the layout's configBase
// (0x4000; 0x10000 for a base of 0x8000), cells one 16-bit word each from
// twice its cellBase (0x4200; 0x1E000), and a record outside them stops
// reading with "Loading Error: Invalid adress !", as does an extended
// address past all of them.
void loadHexFile(std::FILE* file, MemoryImage& image, const ImageLayout& layout,
                 char (&statusText)[kStatusTextSize], ImageMask* named = nullptr);

}  // namespace burnet
