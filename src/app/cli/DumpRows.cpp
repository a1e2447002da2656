// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/DumpRows.h"

#include <algorithm>
#include <cstdio>

namespace burnet::cli {

namespace {

constexpr uint32_t kRowBytes = 16;
constexpr uint32_t kConfigBias = 0x3800;
constexpr uint32_t kDataBias = 0x3900;

uint32_t rowLabel(uint32_t offset) {
    const uint32_t bias = offset >= kDataArea ? kDataBias : offset >= kConfigArea ? kConfigBias : 0;
    return ((offset + bias) >> 1) & 0xFFFF;
}

}  // namespace

std::string dumpRow(const MemoryImage& image, uint32_t offset) {
    char text[96];
    int at = std::snprintf(text, sizeof text, "%04X  ", rowLabel(offset));
    for (uint32_t j = 0; j < kRowBytes; j += 2) {
        at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "%02X%02X ",
                            image.at(offset + j), image.at(offset + j + 1));
    }
    std::string row(text, static_cast<size_t>(at));
    row += " ";
    for (uint32_t j = 0; j < kRowBytes; ++j) {
        const uint8_t byte = image.at(offset + j);
        row.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
    }
    return row;
}

std::string dumpImage(const MemoryImage& image, uint32_t codeWords) {
    std::string out;
    const uint32_t codeEnd = std::min<uint32_t>(2 * codeWords, kConfigArea);
    out += "Program memory, words 0000-" + [&] {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", codeEnd / 2 - 1);
        return std::string(hex);
    }() + "\n";
    for (uint32_t o = 0; o < codeEnd; o += kRowBytes) {
        out += dumpRow(image, o) + "\n";
    }
    out += "Configuration memory, words 2000-207F (IDs 2000-2003, configuration word 2007)\n";
    for (uint32_t o = kConfigArea; o < kDataArea; o += kRowBytes) {
        out += dumpRow(image, o) + "\n";
    }
    out += "Data EEPROM, cells 00-3F, 16 cells a row\n";
    for (uint32_t o = kDataArea; o < kChipBytes; o += kRowBytes) {
        out += dumpRow(image, o) + "\n";
    }
    return out;
}

}  // namespace burnet::cli
