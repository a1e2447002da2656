// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/HexReader.h"

#include <algorithm>
#include <cstring>

namespace burnet {

namespace {

// File byte addresses of the two memories above the code in the classic
// image; another layout's lie at twice its configuration and cell bases.
constexpr uint32_t kConfigWindowFirst = 0x4000;
constexpr uint32_t kDataWindowFirst = 0x4200;
constexpr size_t kConfigAreaBytes = 2 * size_t{kConfigWords};

// Where the file's byte addresses land in the image of one layout.
struct HexMap {
    uint32_t configFirst;  // the configuration window's first file byte
    uint32_t dataFirst;    // the data window's first file byte
    uint32_t configLast;   // the configuration window's last file byte
    size_t configTarget;   // the image byte of file byte 0x4000
    uint32_t dataLast;     // the data window's last file byte: one 16-bit word a cell
    size_t dataTarget;     // the image byte of cell 0
    uint32_t codeEnd;      // file addresses below it land unchanged
    size_t bound;          // image bytes that may be written
    bool keepToWindow;     // a record's bytes stay within the area it starts in
};

// The classic image: the configuration window reaches to 0x4140, into the
// data area; any other address below 4096 lands unchanged.
HexMap classicMap(size_t bound) {
    bound = std::min(bound, kImageSize);
    return HexMap{kConfigWindowFirst,
                  kDataWindowFirst,
                  0x4140,
                  kConfigArea,
                  kDataWindowFirst + 2 * uint32_t{kDataCells} - 1,
                  kDataArea,
                  static_cast<uint32_t>(bound),
                  bound,
                  false};
}

// Another layout: each memory has its own window and nothing else is read.
HexMap layoutMap(const ImageLayout& layout) {
    if (layout == kClassicLayout) {
        return classicMap(kImageSize);
    }
    const uint32_t config = 2 * layout.configBase;
    const uint32_t data = 2 * layout.cellBase;
    return HexMap{config,
                  data,
                  config + static_cast<uint32_t>(kConfigAreaBytes) - 1,
                  layout.configArea,
                  data + 2 * layout.dataCells - 1,
                  layout.dataArea,
                  2 * layout.codeSlots,
                  layout.imageBytes,
                  true};
}

constexpr uint8_t kTypeData = 0x00;
constexpr uint8_t kTypeSegment = 0x02;
constexpr uint8_t kTypeSegmentStart = 0x03;
constexpr uint8_t kTypeLinear = 0x04;
constexpr uint8_t kTypeLinearStart = 0x05;

constexpr size_t kHeaderChars = 8;             // count, address, type
constexpr size_t kMaxTailChars = 2 * 255 + 2;  // data and checksum
constexpr size_t kLineChars = 1 + kHeaderChars + kMaxTailChars;

uint8_t digitValue(char c) {
    const auto u = static_cast<uint8_t>(c);
    if (u >= 'a' && u <= 'f') {
        return static_cast<uint8_t>(u - 'a' + 10);
    }
    return static_cast<uint8_t>(u <= 0x39 ? u - 0x30 : u - 0x37);
}

void report(char (&statusText)[kStatusTextSize], const char* text) {
    std::snprintf(statusText, kStatusTextSize, "%s", text);
}

// Reads exactly count characters into out; false when the file ends first.
bool readChars(std::FILE* file, char* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            return false;
        }
        out[i] = static_cast<char>(c);
    }
    return true;
}

// Reads until a colon; false when the file ends first.
bool scanToColon(std::FILE* file) {
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            return false;
        }
        if (c == ':') {
            return true;
        }
    }
}

// Passes over the rest of a line, which ends at CR or LF: a file whose
// lines end in CR alone has no LF until its end.
void skipLine(std::FILE* file) {
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF || c == '\n' || c == '\r') {
            return;
        }
    }
}

bool inDataWindow(const HexMap& map, uint32_t address) {
    return address >= map.dataFirst && address <= map.dataLast;
}

bool inConfigWindow(const HexMap& map, uint32_t address) {
    return address >= map.configFirst && address <= map.configLast;
}

// The highest file byte the map reads.
uint32_t highestAddress(const HexMap& map) {
    return std::max({map.configLast, map.dataLast, map.codeEnd});
}

// The image offset a record's start address stands for, used for the bound
// test. Code addresses stay as they are; any other is past the bound.
size_t mapAddress(const HexMap& map, uint32_t address) {
    if (inConfigWindow(map, address)) {
        return map.configTarget + (address - map.configFirst);
    }
    if (inDataWindow(map, address)) {
        return map.dataTarget + (address - map.dataFirst) / 2;
    }
    return address < map.codeEnd ? address : map.bound;
}

// One record as read: the characters after the colon. address is the
// record's 16 bits with the upper 16 of the last extended linear address
// record (type 04) above them.
struct Record {
    char line[kLineChars] = {};
    uint8_t count = 0;
    uint16_t offset = 0;
    uint32_t address = 0;
    uint8_t type = 0;

    uint8_t dataByte(size_t k) const { return hexPairToByte(line[9 + 2 * k], line[10 + 2 * k]); }
    uint8_t checksum() const { return hexPairToByte(line[9 + 2 * count], line[10 + 2 * count]); }

    bool checksumMatches() const {
        unsigned sum = count + (offset >> 8) + (offset & 0xFF) + type;
        for (size_t k = 0; k < count; ++k) {
            sum += dataByte(k);
        }
        return ((sum + checksum()) & 0xFF) == 0;
    }
};

// Data EEPROM cells come as words, the cell's value in the low (even) byte;
// the high bytes are not stored.
void storeDataCells(const HexMap& map, const Record& r, MemoryImage& image, ImageMask* named) {
    for (size_t k = 0; k < r.count; ++k) {
        const uint32_t fileAddress = r.address + static_cast<uint32_t>(k);
        if (inDataWindow(map, fileAddress) && (fileAddress - map.dataFirst) % 2 == 0) {
            const size_t target = map.dataTarget + (fileAddress - map.dataFirst) / 2;
            image.put(target, r.dataByte(k));
            if (named != nullptr) {
                named->set(target);
            }
        }
    }
}

// Code and configuration words come low byte first; the image holds them
// high byte first, hence the XOR 1. Bytes past the bound (or, where the map
// says so, past the area the record starts in) are dropped.
void storeWords(const HexMap& map, const Record& r, size_t mapped, MemoryImage& image,
                ImageMask* named) {
    size_t end = map.bound;
    if (map.keepToWindow) {
        end = inConfigWindow(map, r.address) ? map.configTarget + kConfigAreaBytes : map.codeEnd;
    }
    for (size_t k = 0; k < r.count; ++k) {
        const size_t target = (mapped + k) ^ 1u;
        if (target < end) {
            image.put(target, r.dataByte(k));
            if (named != nullptr) {
                named->set(target);
            }
        }
    }
}

// Whether every byte of a data record lies in the window its first byte is
// in: the code window, the configuration window or the data window. A record
// that runs past its window would lose its tail without a word. The classic
// image keeps its rule: the record's start address is tested, and bytes past
// the image's 4096 are dropped.
bool fitsItsWindow(const HexMap& map, const Record& r) {
    if (r.count == 0 || !map.keepToWindow) {
        return true;
    }
    const uint32_t last = r.address + r.count - 1u;
    if (inConfigWindow(map, r.address)) {
        return last <= map.configLast;
    }
    if (inDataWindow(map, r.address)) {
        return last <= map.dataLast;
    }
    return last < map.codeEnd;
}

}  // namespace

uint8_t hexPairToByte(char high, char low) {
    return static_cast<uint8_t>(digitValue(high) * 16u + digitValue(low));
}

namespace {

void readRecords(std::FILE* file, MemoryImage& image, const HexMap& map,
                 char (&statusText)[kStatusTextSize], ImageMask* named) {
    Record r;
    uint32_t upper = 0;
    for (;;) {
        if (!scanToColon(file)) {
            return;
        }
        std::memset(r.line, 0, sizeof r.line);
        r.line[0] = ':';
        // A record cut short by the end of the file ends reading quietly.
        if (!readChars(file, r.line + 1, kHeaderChars)) {
            return;
        }
        r.count = hexPairToByte(r.line[1], r.line[2]);
        r.offset = static_cast<uint16_t>(hexPairToByte(r.line[3], r.line[4]) * 256u +
                                         hexPairToByte(r.line[5], r.line[6]));
        r.type = hexPairToByte(r.line[7], r.line[8]);
        r.address = upper + r.offset;

        // A data record's place counts the upper address; any other
        // record's 16 bits are tested as they stand.
        const size_t mapped = mapAddress(map, r.type == kTypeData ? r.address : r.offset);
        if (mapped >= map.bound || (r.type == kTypeData && !fitsItsWindow(map, r))) {
            report(statusText, kHexInvalidAddress);
            return;
        }
        if (!readChars(file, r.line + 1 + kHeaderChars, 2 * size_t{r.count} + 2)) {
            return;
        }

        if (r.type == kTypeSegment) {
            skipLine(file);
            continue;
        }
        if (r.type == kTypeData) {
            if (inDataWindow(map, r.address)) {
                storeDataCells(map, r, image, named);
            } else {
                storeWords(map, r, mapped, image, named);
            }
        }
        if (!r.checksumMatches()) {
            report(statusText, kHexInvalidChecksum);
            return;
        }
        // A start address (where a processor of another kind would begin
        // running) has no place in a PIC image: it is passed over.
        if (r.type == kTypeData || r.type == kTypeSegmentStart || r.type == kTypeLinearStart) {
            continue;
        }
        if (r.type == kTypeLinear && r.count == 2) {
            // The upper 16 bits of the addresses that follow (INHX32); an
            // upper address past everything the chip has is refused here.
            const uint32_t next = (r.dataByte(0) * 256u + r.dataByte(1)) << 16;
            if (next <= highestAddress(map)) {
                upper = next;
                continue;
            }
        }
        if (r.type == kTypeLinear) {
            report(statusText, kHexInvalidAddress);
        }
        return;
    }
}

}  // namespace

void loadHexFile(std::FILE* file, MemoryImage& image, size_t bound,
                 char (&statusText)[kStatusTextSize], ImageMask* named) {
    readRecords(file, image, classicMap(bound), statusText, named);
}

void loadHexFile(std::FILE* file, MemoryImage& image, const ImageLayout& layout,
                 char (&statusText)[kStatusTextSize], ImageMask* named) {
    readRecords(file, image, layoutMap(layout), statusText, named);
}

}  // namespace burnet
