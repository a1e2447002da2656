// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/HexExport.h"

#include <algorithm>

#include "files/HexWriter.h"

namespace burnet {

std::string completeHexText(const MemoryImage& image, uint32_t codeWords, bool withCode,
                            bool withData) {
    return completeHexText(image, kClassicLayout, codeWords, withCode, withData);
}

std::string completeHexText(const MemoryImage& image, const ImageLayout& layout, uint32_t codeWords,
                            bool withCode, bool withData,
                            std::span<const ChipConfigWord> configWords) {
    std::string out;
    HexAddressing addressing(needsExtendedAddresses(layout));
    auto record = [&](uint32_t fileAddress, const uint8_t* bytes, size_t count) {
        out += addressing.before(fileAddress);
        out += hexRecord(static_cast<uint16_t>(fileAddress & 0xFFFF), kHexTypeData, bytes, count);
    };
    // Words in the file's order: low byte, then high byte.
    auto wordsRecord = [&](uint32_t fileAddress, size_t offset, uint32_t words) {
        uint8_t bytes[kHexRecordBytes];
        for (uint32_t w = 0; w < words; ++w) {
            bytes[2 * w] = image.at(offset + 2 * w + 1);
            bytes[2 * w + 1] = image.at(offset + 2 * w);
        }
        record(fileAddress, bytes, 2 * words);
    };
    if (withCode) {
        const uint32_t words = std::min<uint32_t>(codeWords, layout.codeSlots);
        for (uint32_t w = 0; w < words; w += kHexRecordBytes / 2) {
            wordsRecord(2 * w, layout.codeOffset(w),
                        std::min<uint32_t>(kHexRecordBytes / 2, words - w));
        }
    }
    wordsRecord(2 * layout.configBase, layout.configOffset(layout.configBase), kIdWords);
    if (configWords.empty()) {
        wordsRecord(2 * layout.configWordAddress(), layout.configOffset(layout.configWordAddress()),
                    1);
    }
    // Words next to each other share a record, as assemblers write them.
    for (size_t i = 0; i < configWords.size();) {
        size_t run = 1;
        while (i + run < configWords.size() &&
               configWords[i + run].address == configWords[i].address + run) {
            ++run;
        }
        const uint32_t address = configWords[i].address;
        wordsRecord(2 * address, layout.configOffset(address), static_cast<uint32_t>(run));
        i += run;
    }
    if (withData) {
        for (uint32_t c = 0; c < layout.dataCells; c += kHexRecordBytes / 2) {
            uint8_t bytes[kHexRecordBytes];
            for (uint32_t k = 0; k < kHexRecordBytes / 2; ++k) {
                bytes[2 * k] = image.at(layout.dataOffset(c + k));
                bytes[2 * k + 1] = 0x00;
            }
            record(2 * (layout.cellBase + c), bytes, kHexRecordBytes);
        }
    }
    out += hexRecord(0, kHexTypeEnd, nullptr, 0);
    return out;
}

}  // namespace burnet
