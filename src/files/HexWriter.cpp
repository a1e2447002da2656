// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/HexWriter.h"

#include <algorithm>
#include <array>

#include "files/FileAccess.h"

namespace burnet {

namespace {

void putByte(std::string& out, uint8_t value) {
    out.push_back(nibbleToHexDigit(static_cast<uint8_t>(value >> 4)));
    out.push_back(nibbleToHexDigit(value));
}

}  // namespace

char nibbleToHexDigit(uint8_t value) {
    value &= 0x0F;
    return static_cast<char>(value > 9 ? value + 0x37 : value + 0x30);
}

std::string hexRecord(uint16_t address, uint8_t type, const uint8_t* bytes, size_t count) {
    std::string out;
    out.reserve(1 + 2 * (count + 5) + 2);
    out.push_back(':');
    const auto n = static_cast<uint8_t>(count);
    unsigned sum = n + (address >> 8) + (address & 0xFF) + type;
    putByte(out, n);
    putByte(out, static_cast<uint8_t>(address >> 8));
    putByte(out, static_cast<uint8_t>(address & 0xFF));
    putByte(out, type);
    for (size_t i = 0; i < count; ++i) {
        putByte(out, bytes[i]);
        sum += bytes[i];
    }
    putByte(out, static_cast<uint8_t>((0x100 - (sum & 0xFF)) & 0xFF));
    out += "\r\n";
    return out;
}

bool needsExtendedAddresses(const ImageLayout& layout) {
    if (layout == kClassicLayout) {
        return false;
    }
    const uint32_t configEnd = 2 * layout.configEnd();
    const uint32_t cellsEnd = 2 * (layout.cellBase + layout.dataCells);
    return std::max(configEnd, cellsEnd) > 0x10000;
}

std::string HexAddressing::before(uint32_t address) {
    const uint32_t upper = address >> 16;
    if (!extended_ || (started_ && upper == upper_)) {
        return {};
    }
    started_ = true;
    upper_ = upper;
    const uint8_t bytes[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
    return hexRecord(0, kHexTypeLinear, bytes, 2);
}

bool writeHexRecords(std::FILE* file, const MemoryImage& image, size_t first, size_t length,
                     uint32_t base, HexAddressing* addressing) {
    bool written = true;
    for (size_t offset = 0; offset < length; offset += kHexRecordBytes) {
        const size_t start = first + offset;
        if (start > MemoryImage::size() - kHexRecordBytes) {
            break;
        }
        const uint32_t full = base + static_cast<uint32_t>(offset);
        const auto address = static_cast<uint16_t>(full & 0xFFFF);
        std::array<uint8_t, kHexRecordBytes> bytes{};
        for (size_t k = 0; k < kHexRecordBytes; k += 2) {
            bytes[k] = image.at(start + k + 1);
            bytes[k + 1] = image.at(start + k);
        }
        if (addressing != nullptr) {
            const std::string upper = addressing->before(full);
            written = writeAll(file, upper.data(), upper.size()) && written;
        }
        const std::string line = hexRecord(address, kHexTypeData, bytes.data(), bytes.size());
        written = writeAll(file, line.data(), line.size()) && written;
    }
    return written;
}

bool writeHexEndRecord(std::FILE* file) {
    return writeAll(file, kHexEndRecord, sizeof kHexEndRecord - 1);
}

}  // namespace burnet
