// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ConfigWordEdit.h"

#include <cstdio>
#include <vector>

#include "files/HexExport.h"
#include "files/HexLines.h"
#include "files/HexReader.h"
#include "files/HexWriter.h"

namespace burnet {

namespace {

std::string lineEndingOf(const std::vector<HexLine>& lines) {
    for (const HexLine& line : lines) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\r\n";
}

// A record without the line end hexRecord puts after it: the line keeps its own.
std::string recordText(uint32_t address, uint8_t type, const uint8_t* bytes, size_t count) {
    std::string r = hexRecord(static_cast<uint16_t>(address), type, bytes, count);
    r.resize(r.size() - 2);
    return r;
}

// A record the reader takes and reads on after: an extended segment
// address, or an extended linear address, whose upper 16 bits are kept.
bool addressRecordPassedOver(const std::string& record, uint8_t type, uint32_t& upper) {
    constexpr uint8_t kSegment = 0x02;
    if (type == kSegment) {
        return true;
    }
    if (type == kHexTypeLinear && hexFieldAt(record, 1) == 2) {
        upper = (hexFieldAt(record, 9) * 256u + hexFieldAt(record, 11)) << 16;
        return true;
    }
    return false;
}

}  // namespace

std::string withConfigWord(const std::string& text, uint16_t word, uint32_t fileAddress) {
    const uint8_t wanted[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
    std::vector<HexLine> lines = splitHexLines(text);
    bool placed[2] = {false, false};
    size_t endRecord = lines.size();
    uint32_t upper = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string record = recordOfLine(lines[i].text);
        if (record.empty() || !hexRecordFault(record).empty()) {
            continue;
        }
        const uint8_t count = hexFieldAt(record, 1);
        const uint32_t offset = hexFieldAt(record, 3) * 256u + hexFieldAt(record, 5);
        const uint32_t address = upper + offset;
        const uint8_t type = hexFieldAt(record, 7);
        if (type != kHexTypeData) {
            if (addressRecordPassedOver(record, type, upper)) {
                continue;
            }
            // The reader stops here: what follows is never read, and is kept as it is.
            endRecord = i;
            break;
        }
        if (address > fileAddress + 1 || address + count <= fileAddress) {
            continue;
        }
        std::vector<uint8_t> bytes(count);
        for (size_t k = 0; k < count; ++k) {
            bytes[k] = hexFieldAt(record, 9 + 2 * k);
        }
        for (uint32_t b = 0; b < 2; ++b) {
            const uint32_t at = fileAddress + b;
            if (at >= address && at < address + count) {
                bytes[at - address] = wanted[b];
                placed[b] = true;
            }
        }
        lines[i].text = recordText(offset, type, bytes.data(), count);
    }

    std::string inserted;
    const std::string ending = lineEndingOf(lines);
    if (!placed[0] && !placed[1]) {
        inserted = recordText(fileAddress, kHexTypeData, wanted, 2) + ending;
    } else if (!placed[0]) {
        inserted = recordText(fileAddress, kHexTypeData, wanted, 1) + ending;
    } else if (!placed[1]) {
        inserted = recordText(fileAddress + 1, kHexTypeData, wanted + 1, 1) + ending;
    }
    // A word past 64 KB comes after the record of its upper address.
    if (!inserted.empty() && (fileAddress >> 16) != (upper >> 16)) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(fileAddress >> 24),
                                  static_cast<uint8_t>(fileAddress >> 16)};
        inserted = recordText(0, kHexTypeLinear, bytes, 2) + ending + inserted;
    }

    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == endRecord) {
            out += inserted;
            inserted.clear();
        }
        out += lines[i].text + lines[i].ending;
    }
    if (!inserted.empty()) {
        if (!out.empty() && out.back() != '\n') {
            out += ending;
        }
        out += inserted;
    }
    return out;
}

BinaryEditOutcome setBinaryConfigWord(std::string& bytes, const BufferParts& parts, uint16_t word,
                                      uint32_t address) {
    if (!parts.data) {
        return BinaryEditOutcome::NoDataPart;
    }
    if (address == 0) {
        address = parts.layout.configWordAddress();
    }
    const size_t at = (parts.code ? parts.codeLength : 0) +
                      (parts.layout.configOffset(address) - parts.layout.configArea);
    if (bytes.size() < at + 2) {
        return BinaryEditOutcome::TooShort;
    }
    bytes[at] = static_cast<char>(word >> 8);
    bytes[at + 1] = static_cast<char>(word & 0xFF);
    return BinaryEditOutcome::Changed;
}

std::optional<uint16_t> hexConfigWord(const std::string& text, const ImageLayout& layout,
                                      uint32_t address) {
    MemoryImage image;
    ImageMask named;
    char status[kStatusTextSize] = {};
    std::string copy = text;
    std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    loadHexFile(file, image, layout, status, &named);
    std::fclose(file);
    const size_t at = layout.configOffset(address != 0 ? address : layout.configWordAddress());
    if (status[0] != '\0' || !named[at] || !named[at + 1]) {
        return std::nullopt;
    }
    return image.word(at);
}

}  // namespace burnet
