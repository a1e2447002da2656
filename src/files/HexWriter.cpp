#include "files/HexWriter.h"

#include <array>

#include "files/FileAccess.h"

namespace burnet {

namespace {

char* putByte(char* out, uint8_t value) {
    *out++ = nibbleToHexDigit(static_cast<uint8_t>(value >> 4));
    *out++ = nibbleToHexDigit(value);
    return out;
}

}  // namespace

char nibbleToHexDigit(uint8_t value) {
    value &= 0x0F;
    return static_cast<char>(value > 9 ? value + 0x37 : value + 0x30);
}

bool writeHexRecords(std::FILE* file, const MemoryImage& image, size_t first, size_t length,
                     uint32_t base) {
    bool written = true;
    for (size_t offset = 0; offset < length; offset += kHexRecordBytes) {
        const size_t start = first + offset;
        if (start > MemoryImage::size() - kHexRecordBytes) {
            break;
        }
        const uint32_t address = (base + static_cast<uint32_t>(offset)) & 0xFFFF;
        std::array<char, kHexRecordLength> line{};
        char* out = line.data();
        *out++ = ':';
        out = putByte(out, kHexRecordBytes);
        out = putByte(out, static_cast<uint8_t>(address >> 8));
        out = putByte(out, static_cast<uint8_t>(address & 0xFF));
        out = putByte(out, 0x00);
        unsigned sum = kHexRecordBytes + (address & 0xFF) + (address >> 8);
        for (size_t word = start; word < start + kHexRecordBytes; word += 2) {
            for (const uint8_t byte : {image.at(word + 1), image.at(word)}) {
                out = putByte(out, byte);
                sum += byte;
            }
        }
        out = putByte(out, static_cast<uint8_t>((0x100 - sum) & 0xFF));
        *out++ = '\r';
        *out++ = '\n';
        written = writeAll(file, line.data(), line.size()) && written;
    }
    return written;
}

bool writeHexEndRecord(std::FILE* file) {
    return writeAll(file, kHexEndRecord, sizeof kHexEndRecord - 1);
}

}  // namespace burnet
