// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Verify command: the chip read into an image of its own and compared
// with the buffer location by location, as the command-line tool's verify
// compares it with a file; the buffer itself stays as it was.

#include <vector>

#include "chip/ImageCompare.h"
#include "chip/State.h"

namespace burnet {

inline constexpr char kVerifyTitle[] = "Burnet Verify";
inline constexpr char kVerifyMatched[] = "Verify complete: the chip holds the buffer...";
inline constexpr char kVerifyDiffered[] = "Verify failed: the chip differs from the buffer !!!";

// What the compare covers: the program words and the data cells when the
// "Code mem" and "Data mem" boxes select them, the four ID words and the
// chip's configuration words always (0x2007 when none are given; the device
// ID is the chip's).
ImageMask verifiedLocations(const ImageLayout& layout, uint32_t codeWords, bool code, bool data,
                            std::span<const ChipConfigWord> configWords = {});

// Reads the selected memories and compares them with the buffer: the
// differences, also shown in a box and the status bar. A read that failed
// compares nothing (its box has told why).
std::vector<ImageDifference> VerifySession(State& s);

}  // namespace burnet
