// SPDX-License-Identifier: GPL-3.0-or-later
#include "hexview/HexViewRows.h"

#include <cstdio>

namespace burnet {

uint32_t largestViewOffset(const ImageLayout& layout) {
    const auto end = static_cast<uint32_t>(layout.chipBytes() + kHexViewRowBytes - 1) /
                     kHexViewRowBytes * kHexViewRowBytes;
    const uint32_t shown = kHexViewRows * kHexViewRowBytes;
    return end > shown ? end - shown : 0;
}

int32_t largestScrollRow(const ImageLayout& layout) {
    return static_cast<int32_t>(largestViewOffset(layout) / kHexViewRowBytes);
}

RowArea rowArea(uint32_t offset, const ImageLayout& layout) {
    if (offset >= layout.dataArea) {
        return RowArea::Data;
    }
    if (offset >= layout.configArea) {
        return RowArea::Config;
    }
    return RowArea::Code;
}

uint32_t rowBias(RowArea area) {
    switch (area) {
        case RowArea::Code: return 0;
        case RowArea::Config: return 0x3800;
        case RowArea::Data: return 0x3900;
    }
    return 0;
}

uint16_t rowAddress(uint32_t offset, const ImageLayout& layout) {
    switch (rowArea(offset, layout)) {
        case RowArea::Data:
            return static_cast<uint16_t>(layout.cellBase + (offset - layout.dataArea) / 2);
        case RowArea::Config:
            return static_cast<uint16_t>(layout.configBase + (offset - layout.configArea) / 2);
        case RowArea::Code: break;
    }
    return static_cast<uint16_t>((offset >> 1) & 0xFFFF);
}

std::string rowAddressText(uint32_t offset, const ImageLayout& layout) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(rowAddress(offset, layout)));
    return text;
}

std::string rowHexText(const MemoryImage& image, uint32_t offset) {
    std::string text;
    text.reserve(40);
    char word[8];
    for (uint32_t j = 0; j < 8; ++j) {
        const size_t even = offset + 2 * j;
        std::snprintf(word, sizeof word, "%02X%02X ", static_cast<unsigned>(image.at(even)),
                      static_cast<unsigned>(image.at(even + 1)));
        text += word;
    }
    return text;
}

std::array<uint8_t, kHexViewRowBytes> rowBytes(const MemoryImage& image, uint32_t offset) {
    std::array<uint8_t, kHexViewRowBytes> bytes{};
    for (uint32_t i = 0; i < kHexViewRowBytes; ++i) {
        bytes[i] = image.at(offset + i);
    }
    return bytes;
}

bool applyScrollCode(ViewPosition& p, int code, int32_t thumb, const ImageLayout& layout) {
    const uint32_t lastOffset = largestViewOffset(layout);
    const int32_t lastRow = largestScrollRow(layout);
    bool repaint = false;
    switch (code) {
        case kScrollLineUp:
            if (p.viewOffset >= 16) {
                p.viewOffset -= 16;
                p.scrollRow -= 1;
                repaint = true;
            }
            break;
        case kScrollLineDown:
            if (p.viewOffset + 16 <= lastOffset) {
                p.viewOffset += 16;
                p.scrollRow += 1;
                repaint = true;
            }
            break;
        case kScrollPageUp:
            if (p.viewOffset >= 0x100) {
                p.viewOffset -= 0x100;
                p.scrollRow -= 16;
                repaint = true;
            }
            if (p.viewOffset < 0x100) {
                p.viewOffset = 0;
                p.scrollRow = 0;
                repaint = true;
            }
            break;
        case kScrollPageDown:
            if (p.viewOffset + 0x100 <= lastOffset) {
                p.viewOffset += 0x100;
                p.scrollRow += 16;
                repaint = true;
            }
            if (p.viewOffset + 0x100 > lastOffset) {
                p.viewOffset = lastOffset;
                p.scrollRow = lastRow;
                repaint = true;
            }
            break;
        case kScrollThumbTrack:
            // The bar only offers 0 to the last row; a position outside would show
            // bytes beyond the chip part of the image.
            if (thumb < 0) {
                thumb = 0;
            }
            if (thumb > lastRow) {
                thumb = lastRow;
            }
            p.scrollRow = thumb;
            p.viewOffset = static_cast<uint32_t>(thumb) * 16;
            repaint = true;
            break;
        default: break;
    }
    return repaint;
}

bool applyViewKey(ViewPosition& p, char key, const ImageLayout& layout) {
    const uint32_t lastOffset = largestViewOffset(layout);
    if (key == '+') {
        if (p.viewOffset + 16 <= lastOffset) {
            p.viewOffset += 16;
        }
        return true;
    }
    if (key == '-') {
        if (p.viewOffset != 0) {
            p.viewOffset -= 16;
        }
        return true;
    }
    return false;
}

void clearChipBytes(MemoryImage& image, const ImageLayout& layout) {
    for (size_t i = 0; i < layout.chipBytes(); ++i) {
        image.put(i, 0x00);
    }
}

void fillChipWords(MemoryImage& image, const ImageLayout& layout) {
    for (size_t i = 0; i < layout.chipBytes(); i += 2) {
        image.put(i, 0x3F);
        image.put(i + 1, 0xFF);
    }
}

}  // namespace burnet
