// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The comparison behind verify: an image of what a file names against the
// image read from a chip, location by location.

#include <cstdint>
#include <vector>

#include "chip/MemoryImage.h"

namespace burnet {

struct ImageDifference {
    uint32_t address = 0;  // chip address: program word, 0x2000 up, 0x2100 + cell
    bool cell = false;     // a data EEPROM cell (a byte), else a word
    uint16_t wanted = 0;
    uint16_t found = 0;
};

// What a compare takes in: which parts were read, the device's program words.
struct CompareParts {
    bool code = true;
    bool data = true;
    uint32_t codeWords = 1024;
    bool config = true;  // configuration words 0x2000 to 0x207F
};

// Whether named holds a byte of a program word below codeWords, or of a data cell.
bool namesCode(const ImageMask& named, uint32_t codeWords);
bool namesCells(const ImageMask& named);

// Program words named below codeWords; their count.
size_t namedWordsFrom(const ImageMask& named, uint32_t firstWord);

// Every named location where chip differs from wanted: program words (when
// parts.code), configuration words 0x2000 to 0x207F (when parts.config),
// data cells (when parts.data), in that order. A word counts as named when
// either byte is.
// How many named locations compareImages looks at.
size_t comparedLocations(const ImageMask& named, const CompareParts& parts);

std::vector<ImageDifference> compareImages(const MemoryImage& wanted, const MemoryImage& chip,
                                           const ImageMask& named, const CompareParts& parts);

}  // namespace burnet
