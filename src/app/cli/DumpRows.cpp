// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/DumpRows.h"

#include <algorithm>
#include <cstdio>

namespace burnet::cli {

namespace {

constexpr uint32_t kRowBytes = 16;

// The chip address of a row: program word, configuration word, or the cell
// base (0x2100) plus half the cell (two cells to a word, as the hex view shows them).
uint32_t rowLabel(const ImageLayout& layout, uint32_t offset) {
    if (offset >= layout.dataArea) {
        return layout.cellBase + static_cast<uint32_t>(offset - layout.dataArea) / 2;
    }
    if (offset >= layout.configArea) {
        return layout.configBase + static_cast<uint32_t>(offset - layout.configArea) / 2;
    }
    return offset / 2;
}

}  // namespace

std::string dumpRow(const MemoryImage& image, uint32_t offset, const ImageLayout& layout) {
    char text[96];
    int at = std::snprintf(text, sizeof text, "%04X  ", rowLabel(layout, offset));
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

std::string dumpImage(const MemoryImage& image, const ImageLayout& layout, uint32_t codeWords) {
    std::string out;
    const uint32_t codeEnd = std::min<uint32_t>(2 * codeWords, 2 * layout.codeSlots);
    out += "Program memory, words 0000-" + [&] {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", codeEnd / 2 - 1);
        return std::string(hex);
    }() + "\n";
    for (uint32_t o = 0; o < codeEnd; o += kRowBytes) {
        out += dumpRow(image, o, layout) + "\n";
    }
    out += "Configuration memory, words 2000-207F (IDs 2000-2003, configuration word 2007)\n";
    const auto configArea = static_cast<uint32_t>(layout.configArea);
    const auto dataArea = static_cast<uint32_t>(layout.dataArea);
    for (uint32_t o = configArea; o < dataArea; o += kRowBytes) {
        out += dumpRow(image, o, layout) + "\n";
    }
    char cells[64];
    std::snprintf(cells, sizeof cells, "Data EEPROM, cells 00-%02X, 16 cells a row\n",
                  layout.dataCells - 1);
    out += cells;
    for (uint32_t o = dataArea; o < layout.chipBytes(); o += kRowBytes) {
        out += dumpRow(image, o, layout) + "\n";
    }
    return out;
}

}  // namespace burnet::cli
