// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ImageCompare.h"

#include <cstdio>

namespace burnet {

namespace {

constexpr uint32_t kConfigWordAt = 0x2007;

// The bits compared of the word at address: a configuration word's
// implemented ones (less the first word's calibration bits, the chip's own),
// all 14 elsewhere.
uint32_t comparedBits(const CompareParts& parts, uint32_t address) {
    if (parts.configWords.empty()) {
        return address == kConfigWordAt ? parts.configWordBits & ~uint32_t{parts.calibrationBits}
                                        : 0x3FFFu;
    }
    for (size_t i = 0; i < parts.configWords.size(); ++i) {
        if (parts.configWords[i].address == address) {
            const uint32_t calibration = i == 0 ? parts.calibrationBits : 0u;
            return parts.configWords[i].implemented & ~calibration;
        }
    }
    return 0x3FFFu;
}

bool wordNamed(const ImageMask& named, size_t offset) {
    return named[offset] || named[offset + 1];
}

}  // namespace

bool namesCode(const ImageMask& named, uint32_t codeWords, const ImageLayout& layout) {
    for (uint32_t w = 0; w < codeWords && w < layout.codeSlots; ++w) {
        if (wordNamed(named, layout.codeOffset(w))) {
            return true;
        }
    }
    return false;
}

bool namesCells(const ImageMask& named, const ImageLayout& layout) {
    for (uint32_t c = 0; c < layout.dataCells; ++c) {
        if (named[layout.dataOffset(c)]) {
            return true;
        }
    }
    return false;
}

size_t namedWordsFrom(const ImageMask& named, uint32_t firstWord, const ImageLayout& layout) {
    size_t count = 0;
    for (uint32_t w = firstWord; w < layout.codeSlots; ++w) {
        count += wordNamed(named, layout.codeOffset(w)) ? 1 : 0;
    }
    return count;
}

size_t comparedLocations(const ImageMask& named, const CompareParts& parts) {
    const ImageLayout& l = parts.layout;
    size_t count = 0;
    for (uint32_t w = 0; w < parts.codeWords && parts.code && w < l.codeSlots; ++w) {
        count += wordNamed(named, l.codeOffset(w)) ? 1 : 0;
    }
    for (uint32_t a = l.configBase; a < l.configEnd() && parts.config; ++a) {
        count += wordNamed(named, l.configOffset(a)) ? 1 : 0;
    }
    for (uint32_t c = 0; c < l.dataCells && parts.data; ++c) {
        count += named[l.dataOffset(c)] ? 1 : 0;
    }
    return count;
}

std::vector<ImageDifference> compareImages(const MemoryImage& wanted, const MemoryImage& chip,
                                           const ImageMask& named, const CompareParts& parts) {
    const ImageLayout& l = parts.layout;
    std::vector<ImageDifference> differences;
    auto compareWord = [&](uint32_t address, size_t offset, bool config) {
        // The chip's own calibration bits are not the file's to set.
        const uint32_t bits = config ? comparedBits(parts, address) : 0x3FFFu;
        if (wordNamed(named, offset) &&
            (wanted.word(offset) & bits) != (chip.word(offset) & bits)) {
            differences.push_back({address, false, wanted.word(offset), chip.word(offset)});
        }
    };
    if (parts.code) {
        for (uint32_t w = 0; w < parts.codeWords && w < l.codeSlots; ++w) {
            if (static_cast<int32_t>(w) != parts.calibrationWord) {
                compareWord(w, l.codeOffset(w), false);
            }
        }
    }
    for (uint32_t a = l.configBase; a < l.configEnd() && parts.config; ++a) {
        compareWord(a, l.configOffset(a), true);
    }
    if (parts.data) {
        for (uint32_t c = 0; c < l.dataCells; ++c) {
            const size_t at = l.dataOffset(c);
            if (named[at] && wanted.at(at) != chip.at(at)) {
                differences.push_back({l.cellBase + c, true, wanted.at(at), chip.at(at)});
            }
        }
    }
    return differences;
}

std::string differenceLine(const ImageDifference& d, const char* wantedName, uint32_t cellBase) {
    char line[96];
    if (d.cell) {
        std::snprintf(line, sizeof line, "0x%04X: %s 0x%02X, chip 0x%02X (cell %u)",
                      static_cast<unsigned>(d.address), wantedName, static_cast<unsigned>(d.wanted),
                      static_cast<unsigned>(d.found), static_cast<unsigned>(d.address - cellBase));
    } else {
        std::snprintf(line, sizeof line, "0x%04X: %s 0x%04X, chip 0x%04X",
                      static_cast<unsigned>(d.address), wantedName, static_cast<unsigned>(d.wanted),
                      static_cast<unsigned>(d.found));
    }
    return line;
}

std::string differenceLines(const std::vector<ImageDifference>& differences, size_t listed,
                            const char* wantedName, uint32_t cellBase) {
    std::string text;
    for (size_t i = 0; i < differences.size() && i < listed; ++i) {
        text += differenceLine(differences[i], wantedName, cellBase) + "\n";
    }
    if (differences.size() > listed) {
        text += "and " + std::to_string(differences.size() - listed) + " more differences\n";
    }
    return text;
}

}  // namespace burnet
