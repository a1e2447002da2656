// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The comparison behind verify: an image of what a file names against the
// image read from a chip, location by location, in the layout of the chip.

#include <cstdint>
#include <string>
#include <vector>

#include <span>

#include "chip/ChipProfile.h"
#include "chip/MemoryImage.h"

namespace burnet {

struct ImageDifference {
    uint32_t address = 0;  // chip address: program word, configBase up, cellBase + cell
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
    bool config = true;  // configuration words configBase to configBase + 0x7F
    ImageLayout layout = kClassicLayout;
    // The configuration word's bits the chip implements, the only ones compared.
    uint16_t configWordBits = 0x3FFF;
    // The chip's configuration words, each compared in its implemented bits;
    // when empty, the one word at 0x2007 in configWordBits.
    std::span<const ChipConfigWord> configWords{};
    // The chip's own factory calibration, which a file does not set: the
    // first configuration word's bits and a program word left out of the compare.
    uint16_t calibrationBits = 0;
    int32_t calibrationWord = -1;
};

// Whether named holds a byte of a program word below codeWords, or of a data cell.
bool namesCode(const ImageMask& named, uint32_t codeWords,
               const ImageLayout& layout = kClassicLayout);
bool namesCells(const ImageMask& named, const ImageLayout& layout = kClassicLayout);

// Program words named from firstWord to the end of the code area; their count.
size_t namedWordsFrom(const ImageMask& named, uint32_t firstWord,
                      const ImageLayout& layout = kClassicLayout);

// Every named location where chip differs from wanted: program words (when
// parts.code), the configuration memory's 128 words (when parts.config),
// data cells (when parts.data), in that order. A word counts as named when
// either byte is.
// How many named locations compareImages looks at.
size_t comparedLocations(const ImageMask& named, const CompareParts& parts);

std::vector<ImageDifference> compareImages(const MemoryImage& wanted, const MemoryImage& chip,
                                           const ImageMask& named, const CompareParts& parts);

// One difference as a line, the image compared named by wantedName:
// "0x0005: file 0x1234, chip 0x3FFF", "0x2103: file 0x12, chip 0xFF (cell 3)";
// cellBase is where the layout puts cell 0.
std::string differenceLine(const ImageDifference& d, const char* wantedName = "file",
                           uint32_t cellBase = kCellAddressBase);

// The first differences, one line each, at most listed of them, and a line
// "and N more differences" for the rest.
std::string differenceLines(const std::vector<ImageDifference>& differences, size_t listed,
                            const char* wantedName = "file", uint32_t cellBase = kCellAddressBase);

}  // namespace burnet
