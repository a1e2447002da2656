#include "chip/WrapCheck.h"

#include <algorithm>
#include <set>

#include "chip/ChipOperations.h"
#include "chip/ChipSteps.h"
#include "link/ProgrammerLink.h"

namespace burnet {

std::vector<uint32_t> wrapWitnesses(const DeviceTable& devices, const MemoryImage& image,
                                    uint32_t end, const WordNamed& named) {
    std::set<uint32_t> sizes;
    for (const DeviceEntry& row : devices) {
        if (row.codeWords > 0 && row.codeWords < end) {
            sizes.insert(row.codeWords);
        }
    }
    std::set<uint32_t> witnesses;
    for (const uint32_t size : sizes) {
        for (uint32_t j = 0; j < size; ++j) {
            if (!named(j)) {
                continue;
            }
            // The last word written at an address that aliases j on the smaller chip.
            uint32_t last = j;
            for (uint32_t a = j + size; a < end; a += size) {
                if (named(a)) {
                    last = a;
                }
            }
            if (image.word(codeOffset(last)) != image.word(codeOffset(j))) {
                witnesses.insert(j);
                break;
            }
        }
    }
    return std::vector<uint32_t>(witnesses.begin(), witnesses.end());
}

WrapReadBack readWrapWitnesses(State& s, const std::vector<uint32_t>& witnesses) {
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
        const uint16_t expected = s.image.word(codeOffset(w));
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
