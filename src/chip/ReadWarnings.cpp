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
    for (uint32_t a = 0x2000; a < 0x2004; ++a) {
        if (image.word(row.layout.configOffset(a)) != value) {
            return false;
        }
    }
    return readConfigWord(image, row.layout).value() == value;
}

}  // namespace

std::vector<std::string> readWarnings(const MemoryImage& image, const DeviceEntry& row,
                                      bool codeRead) {
    if (row.caps.deviceId != 0) {
        const uint16_t id = image.word(row.layout.configOffset(kDeviceIdAddress));
        for (const uint16_t blank : {uint16_t{0x3FFF}, uint16_t{0x0000}}) {
            if (id == blank && everyWordIs(image, row, codeRead, blank)) {
                return {kNoChipWarning};
            }
        }
    }
    // The lowest protection bit says, on every chip: clear, the code is protected.
    const uint16_t protectBit = row.caps.codeProtection & (~row.caps.codeProtection + 1);
    if (!codeRead || (readConfigWord(image, row.layout).value() & protectBit) != 0) {
        return {};
    }
    for (uint32_t w = 0; w < row.codeWords; ++w) {
        if (image.word(row.layout.codeOffset(w)) != 0) {
            return {};
        }
    }
    return {kProtectedWarning};
}

}  // namespace burnet
