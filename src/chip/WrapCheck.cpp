// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/WrapCheck.h"

#include <algorithm>
#include <set>

#include "chip/ChipOperations.h"
#include "chip/ChipSteps.h"
#include "link/ProgrammerLink.h"

namespace burnet {

WordWritten everyImageWord(const MemoryImage& image) {
    return [&image](uint32_t w) -> int32_t { return image.word(codeOffset(w)); };
}

std::vector<uint32_t> wrapWitnesses(const DeviceTable& devices, uint32_t end,
                                    const WordWritten& written) {
    std::set<uint32_t> sizes;
    for (const DeviceEntry& row : devices) {
        if (row.codeWords > 0 && row.codeWords < end) {
            sizes.insert(row.codeWords);
        }
    }
    std::set<uint32_t> witnesses;
    for (const uint32_t size : sizes) {
        for (uint32_t j = 0; j < size; ++j) {
            const int32_t first = written(j);
            if (first < 0) {
                continue;
            }
            // The last word written at an address that aliases j on the smaller chip.
            int32_t last = first;
            for (uint32_t a = j + size; a < end; a += size) {
                if (const int32_t value = written(a); value >= 0) {
                    last = value;
                }
            }
            if (last != first) {
                witnesses.insert(j);
                break;
            }
        }
    }
    return std::vector<uint32_t>(witnesses.begin(), witnesses.end());
}

WrapReadBack readWrapWitnesses(State& s, const std::vector<uint32_t>& witnesses,
                               const WordWritten& written) {
    WrapReadBack result;
    uint32_t at = 0;
    for (const uint32_t w : witnesses) {
        for (; at < w; ++at) {
            sendCommand(s, kIncrementAddress);
        }
        const int32_t read = readItem(s, kReadProgramData);
        if (s.linkTimeout || read < 0) {
            result.linkFailed = true;
            return result;
        }
        const uint16_t expected = static_cast<uint16_t>(written(w));
        if (read != expected) {
            result.held = false;
            result.address = w;
            result.expected = expected;
            result.read = read;
            return result;
        }
    }
    return result;
}

}  // namespace burnet
