// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building HEX records and reading them into an image for the reader's tests.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "chip/MemoryImage.h"
#include "files/HexReader.h"

namespace burnet::test {

inline constexpr uint8_t kUntouched = 0xA5;
inline constexpr char kStatusBefore[] = "status before";

// One record with its checksum, upper-case digits, no line end.
inline std::string hexRecord(uint32_t address, uint8_t type, const std::vector<uint8_t>& data) {
    char buf[16];
    std::string line = ":";
    unsigned sum =
        static_cast<unsigned>(data.size()) + (address >> 8 & 0xFF) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<unsigned>(data.size()),
                  static_cast<unsigned>(address & 0xFFFF), type);
    line += buf;
    for (const uint8_t b : data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + buf;
}

// The file's bytes as INHX8M data records of at most perRecord bytes, split
// where the file addresses run on no more.
inline std::string hexRecords(const std::map<uint32_t, uint8_t>& fileBytes, size_t perRecord) {
    std::string text;
    auto it = fileBytes.begin();
    while (it != fileBytes.end()) {
        const uint32_t start = it->first;
        std::vector<uint8_t> data;
        while (it != fileBytes.end() && it->first == start + data.size() &&
               data.size() < perRecord) {
            data.push_back(it->second);
            ++it;
        }
        text += hexRecord(start, 0x00, data) + "\n";
    }
    return text + ":00000001FF\n";
}

struct HexLoad {
    MemoryImage image;
    char statusText[kStatusTextSize] = {};

    HexLoad() {
        for (size_t i = 0; i < MemoryImage::size(); ++i) {
            image.put(i, kUntouched);
        }
        std::snprintf(statusText, sizeof statusText, "%s", kStatusBefore);
    }

    // Loads the bytes through a real file, read from its start.
    void load(const std::string& bytes, size_t bound = MemoryImage::size()) {
        std::FILE* file = std::tmpfile();
        if (file == nullptr) {
            return;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
        loadHexFile(file, image, bound, statusText);
        std::fclose(file);
    }

    // The same into the image of a layout.
    void load(const std::string& bytes, const ImageLayout& layout) {
        std::FILE* file = std::tmpfile();
        if (file == nullptr) {
            return;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
        loadHexFile(file, image, layout, statusText);
        std::fclose(file);
    }

    std::string status() const { return statusText; }

    // The image bytes that differ from the untouched value.
    std::map<size_t, uint8_t> changed() const {
        std::map<size_t, uint8_t> bytes;
        for (size_t i = 0; i < MemoryImage::size(); ++i) {
            if (image.at(i) != kUntouched) {
                bytes[i] = image.at(i);
            }
        }
        return bytes;
    }
};

}  // namespace burnet::test
