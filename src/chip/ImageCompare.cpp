// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ImageCompare.h"

namespace burnet {

namespace {

constexpr uint32_t kConfigFirst = 0x2000;
constexpr uint32_t kConfigEnd = 0x2080;
constexpr uint32_t kCellBase = 0x2100;

bool wordNamed(const ImageMask& named, size_t offset) {
    return named[offset] || named[offset + 1];
}

}  // namespace

bool namesCode(const ImageMask& named, uint32_t codeWords) {
    for (uint32_t w = 0; w < codeWords && codeOffset(w) < kConfigArea; ++w) {
        if (wordNamed(named, codeOffset(w))) {
            return true;
        }
    }
    return false;
}

bool namesCells(const ImageMask& named) {
    for (uint32_t c = 0; c < kDataCells; ++c) {
        if (named[dataOffset(c)]) {
            return true;
        }
    }
    return false;
}

size_t namedWordsFrom(const ImageMask& named, uint32_t firstWord) {
    size_t count = 0;
    for (size_t i = codeOffset(firstWord); i < kConfigArea; i += 2) {
        count += wordNamed(named, i) ? 1 : 0;
    }
    return count;
}

size_t comparedLocations(const ImageMask& named, const CompareParts& parts) {
    size_t count = 0;
    for (uint32_t w = 0; w < parts.codeWords && parts.code && codeOffset(w) < kConfigArea; ++w) {
        count += wordNamed(named, codeOffset(w)) ? 1 : 0;
    }
    for (uint32_t a = kConfigFirst; a < kConfigEnd && parts.config; ++a) {
        count += wordNamed(named, configOffset(a)) ? 1 : 0;
    }
    for (uint32_t c = 0; c < kDataCells && parts.data; ++c) {
        count += named[dataOffset(c)] ? 1 : 0;
    }
    return count;
}

std::vector<ImageDifference> compareImages(const MemoryImage& wanted, const MemoryImage& chip,
                                           const ImageMask& named, const CompareParts& parts) {
    std::vector<ImageDifference> differences;
    auto compareWord = [&](uint32_t address, size_t offset) {
        if (wordNamed(named, offset) && wanted.word(offset) != chip.word(offset)) {
            differences.push_back({address, false, wanted.word(offset), chip.word(offset)});
        }
    };
    if (parts.code) {
        for (uint32_t w = 0; w < parts.codeWords; ++w) {
            compareWord(w, codeOffset(w));
        }
    }
    for (uint32_t a = kConfigFirst; a < kConfigEnd && parts.config; ++a) {
        compareWord(a, configOffset(a));
    }
    if (parts.data) {
        for (uint32_t c = 0; c < kDataCells; ++c) {
            const size_t at = dataOffset(c);
            if (named[at] && wanted.at(at) != chip.at(at)) {
                differences.push_back({kCellBase + c, true, wanted.at(at), chip.at(at)});
            }
        }
    }
    return differences;
}

}  // namespace burnet
