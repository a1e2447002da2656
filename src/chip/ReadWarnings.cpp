// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ReadWarnings.h"

#include "chip/ConfigWordRules.h"

namespace burnet {

namespace {

// Whether every word read (program memory when it was read, the ID words,
// the configuration word) holds value.
bool everyWordIs(const MemoryImage& image, const DeviceEntry& row, bool codeRead, uint16_t value) {
    if (codeRead) {
        for (uint32_t w = 0; w < row.codeWords; ++w) {
            if (image.word(row.layout.codeOffset(w)) != value) {
                return false;
            }
        }
    }
    const uint32_t base = row.layout.configBase;
    for (uint32_t a = base; a < base + 4; ++a) {
        if (image.word(row.layout.configOffset(a)) != value) {
            return false;
        }
    }
    return readConfigWord(image, row.layout).value() == value;
}

// Whether every word of program memory (or every cell of data memory) reads zero.
bool allZero(const MemoryImage& image, const DeviceEntry& row, bool cells) {
    const uint32_t count = cells ? row.dataBytes : row.codeWords;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t value =
            cells ? image.at(row.layout.dataOffset(i)) : image.word(row.layout.codeOffset(i));
        if (value != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> readWarnings(const MemoryImage& image, const DeviceEntry& row,
                                      ReadParts parts) {
    if (row.caps.deviceId != 0) {
        const uint16_t id = image.word(row.layout.configOffset(row.layout.deviceIdAddress));
        for (const uint16_t blank : {uint16_t{0x3FFF}, uint16_t{0x0000}}) {
            if (id == blank && everyWordIs(image, row, parts.code, blank)) {
                return {kNoChipWarning};
            }
        }
    }
    // A protected memory reads as zeros.
    std::vector<std::string> warnings;
    const uint16_t word = readConfigWord(image, row.layout).value();
    if (parts.code && codeMemoryProtected(row, word) && allZero(image, row, false)) {
        warnings.push_back(kProtectedWarning);
    }
    if (parts.data && row.dataBytes != 0 && dataMemoryProtected(row, word) &&
        allZero(image, row, true)) {
        warnings.push_back(kDataProtectedWarning);
    }
    return warnings;
}

}  // namespace burnet
