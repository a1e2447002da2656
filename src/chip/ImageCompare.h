// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The comparison behind verify: an image of what a file names against the
// image read from a chip, location by location, in the layout of the chip.

#include <cstdint>
#include <string>
#include <vector>

#include "chip/MemoryImage.h"

namespace burnet {

struct ImageDifference {
    uint32_t address = 0;  // chip address: program word, 0x2000 up, 0x2100 + cell
    bool cell = false;     // a data EEPROM cell (a byte), else a word
    uint16_t wanted = 0;
    uint16_t found = 0;
};

// What a compare takes in: which parts were read, the device's program words
// and the layout both images are in.
struct CompareParts {
    bool code = true;
    bool data = true;
    uint32_t codeWords = 1024;
    bool config = true;  // configuration words 0x2000 to 0x207F
    ImageLayout layout = kClassicLayout;
    // The configuration word's bits the chip implements, the only ones compared.
    uint16_t configWordBits = 0x3FFF;
};

// Whether named holds a byte of a program word below codeWords, or of a data cell.
bool namesCode(const ImageMask& named, uint32_t codeWords,
               const ImageLayout& layout = kClassicLayout);
bool namesCells(const ImageMask& named, const ImageLayout& layout = kClassicLayout);

// Program words named from firstWord to the end of the code area; their count.
size_t namedWordsFrom(const ImageMask& named, uint32_t firstWord,
                      const ImageLayout& layout = kClassicLayout);

// Every named location where chip differs from wanted: program words (when
// parts.code), configuration words 0x2000 to 0x207F (when parts.config),
// data cells (when parts.data), in that order. A word counts as named when
// either byte is.
// How many named locations compareImages looks at.
size_t comparedLocations(const ImageMask& named, const CompareParts& parts);

std::vector<ImageDifference> compareImages(const MemoryImage& wanted, const MemoryImage& chip,
                                           const ImageMask& named, const CompareParts& parts);

// One difference as a line, the image compared named by wantedName:
// "0x0005: file 0x1234, chip 0x3FFF", "0x2103: file 0x12, chip 0xFF (cell 3)".
std::string differenceLine(const ImageDifference& d, const char* wantedName = "file");

// The first differences, one line each, at most listed of them, and a line
// "and N more differences" for the rest.
std::string differenceLines(const std::vector<ImageDifference>& differences, size_t listed,
                            const char* wantedName = "file");

}  // namespace burnet
