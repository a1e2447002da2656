// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/EnhancedHex.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "files/HexReader.h"
#include "files/HexWriter.h"

namespace burnet {

namespace {

constexpr uint8_t kTypeLinear = 0x04;
// Far more than the largest chip's file (8 K words, about 45 KB of records).
constexpr size_t kLargestFile = 4u << 20;
constexpr uint32_t kIdBytes = 2 * kEnhancedIdWords;
constexpr uint32_t kConfig1Byte = 2 * (kEnhancedConfig1Address - kEnhancedConfigBase);
constexpr uint32_t kDeviceIdByte = 2 * (kEnhancedDeviceIdAddress - kEnhancedConfigBase);

// One byte of the file at a byte address into the image; false when the
// address lies in no window.
bool put(const EnhancedChip& chip, EnhancedImage& image, uint32_t address, uint8_t byte) {
    const bool high = (address & 1) != 0;
    auto into = [&](uint16_t& word) {
        word = high ? static_cast<uint16_t>((word & 0x00FF) | ((byte & 0x3F) << 8))
                    : static_cast<uint16_t>((word & 0x3F00) | byte);
    };
    if (address < 2 * chip.programWords.value) {
        into(image.program[address / 2]);
        return true;
    }
    if (address >= kEnhancedHexConfig && address < kEnhancedHexConfig + kIdBytes) {
        into(image.ids[(address - kEnhancedHexConfig) / 2]);
        return true;
    }
    const uint32_t config = address - kEnhancedHexConfig;
    if (address >= kEnhancedHexConfig && (config == kDeviceIdByte || config == kDeviceIdByte + 1)) {
        return true;  // the device ID is the chip's: read, never written
    }
    if (address >= kEnhancedHexConfig && config >= kConfig1Byte && config < kConfig1Byte + 4) {
        into(config < kConfig1Byte + 2 ? image.config1 : image.config2);
        return true;
    }
    if (address >= kEnhancedHexData && address < kEnhancedHexData + 2 * chip.dataCells.value) {
        if (!high) {
            image.data[(address - kEnhancedHexData) / 2] = byte;
        }
        return true;
    }
    return false;
}

bool hexDigits(const std::string& line) {
    for (size_t i = 1; i < line.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(line[i]))) {
            return false;
        }
    }
    return true;
}

bool writeRecord(std::FILE* file, uint16_t address, uint8_t type, const uint8_t* bytes,
                 size_t count) {
    const std::string record = hexRecord(address, type, bytes, count);
    return std::fwrite(record.data(), 1, record.size(), file) == record.size();
}

// The bytes from base on, in records of 16, with a linear address record
// before each 64 KB page they enter.
bool writeWindow(std::FILE* file, uint32_t base, const std::vector<uint8_t>& bytes,
                 uint32_t& page) {
    for (size_t at = 0; at < bytes.size(); at += kHexRecordBytes) {
        const uint32_t address = base + static_cast<uint32_t>(at);
        if (address >> 16 != page) {
            page = address >> 16;
            const uint8_t upper[2] = {static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page)};
            if (!writeRecord(file, 0, kTypeLinear, upper, 2)) {
                return false;
            }
        }
        const size_t count = std::min(kHexRecordBytes, bytes.size() - at);
        if (!writeRecord(file, static_cast<uint16_t>(address), kHexTypeData, bytes.data() + at,
                         count)) {
            return false;
        }
    }
    return true;
}

void pushWord(std::vector<uint8_t>& bytes, uint16_t word) {
    bytes.push_back(static_cast<uint8_t>(word));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
}

}  // namespace

bool readEnhancedHex(std::FILE* file, const EnhancedChip& chip, EnhancedImage& image,
                     std::string& error) {
    EnhancedImage next = image;
    std::string text;
    for (int c = std::fgetc(file); c != EOF && text.size() < kLargestFile; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    if (text.size() >= kLargestFile) {
        error = "Loading Error: the file is larger than any chip's !";
        return false;
    }
    uint32_t upper = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) {
            continue;
        }
        if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0 || !hexDigits(line)) {
            error = kHexInvalidChecksum;
            return false;
        }
        std::vector<uint8_t> bytes;
        uint8_t sum = 0;
        for (size_t i = 1; i + 1 < line.size(); i += 2) {
            bytes.push_back(hexPairToByte(line[i], line[i + 1]));
            sum = static_cast<uint8_t>(sum + bytes.back());
        }
        if (sum != 0 || bytes[0] + 5u != bytes.size()) {
            error = kHexInvalidChecksum;
            return false;
        }
        const uint8_t type = bytes[3];
        const uint32_t offset = (uint32_t{bytes[1]} << 8) | bytes[2];
        if (type == kHexTypeEnd) {
            break;
        }
        if (type == kTypeLinear && bytes[0] == 2) {
            upper = ((uint32_t{bytes[4]} << 8) | bytes[5]) << 16;
            continue;
        }
        if (type != kHexTypeData) {
            error = kHexInvalidAddress;
            return false;
        }
        for (uint32_t i = 0; i < bytes[0]; ++i) {
            if (!put(chip, next, upper + offset + i, bytes[4 + i])) {
                error = kHexInvalidAddress;
                return false;
            }
        }
    }
    image = next;
    error.clear();
    return true;
}

bool writeEnhancedHex(std::FILE* file, const EnhancedImage& image) {
    std::vector<uint8_t> program;
    for (const uint16_t word : image.program) {
        pushWord(program, word);
    }
    std::vector<uint8_t> ids;
    for (const uint16_t word : image.ids) {
        pushWord(ids, word);
    }
    std::vector<uint8_t> config;
    pushWord(config, image.config1);
    pushWord(config, image.config2);
    std::vector<uint8_t> data;
    for (const uint8_t cell : image.data) {
        data.push_back(cell);
        data.push_back(0);
    }
    uint32_t page = 0;
    return writeWindow(file, 0, program, page) &&
           writeWindow(file, kEnhancedHexConfig, ids, page) &&
           writeWindow(file, kEnhancedHexConfig + kConfig1Byte, config, page) &&
           writeWindow(file, kEnhancedHexData, data, page) && writeHexEndRecord(file);
}

}  // namespace burnet
