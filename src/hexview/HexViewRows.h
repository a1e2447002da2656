// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the hex view shows and how it moves, without any window code: the rows
// of the chip part of the image (in the classic layout bytes 0x000 to 0x93F;
// a larger chip's layout has more rows), their colours and addresses, the
// scroll and key rules, and the clear and fill keys. Every rule takes the
// layout of the selected chip; the classic one when none is given.

#include <array>
#include <cstdint>
#include <string>

#include "chip/MemoryImage.h"

namespace burnet {

inline constexpr int kHexViewRows = 32;  // rows painted, 16 bytes each
inline constexpr uint32_t kHexViewRowBytes = 16;
inline constexpr uint32_t kLargestViewOffset = 0x740;  // the last row shown is then 0x930
inline constexpr int32_t kLargestScrollRow = 116;      // 0x740 / 16
inline constexpr int32_t kScrollPage = 18;

// The same for a layout: 32 rows before the end of the chip part.
uint32_t largestViewOffset(const ImageLayout& layout);
int32_t largestScrollRow(const ImageLayout& layout);

// Where a row lies in the image; it decides the row's colour and address bias.
enum class RowArea { Code, Config, Data };

RowArea rowArea(uint32_t offset, const ImageLayout& layout = kClassicLayout);
uint32_t rowBias(RowArea area);

// The chip address shown for the row at an offset: the program word, the
// configuration word, or 0x2100 plus half the cell (in the classic layout
// (offset + bias) / 2).
uint16_t rowAddress(uint32_t offset, const ImageLayout& layout = kClassicLayout);
std::string rowAddressText(uint32_t offset, const ImageLayout& layout = kClassicLayout);

// The 8 words of a row, each as the even byte's and the odd byte's digits
// followed by one space: 40 characters.
std::string rowHexText(const MemoryImage& image, uint32_t offset);

// The 16 bytes of a row as they stand.
std::array<uint8_t, kHexViewRowBytes> rowBytes(const MemoryImage& image, uint32_t offset);

// The first row shown and the scroll bar's position, in rows.
struct ViewPosition {
    uint32_t viewOffset = 0;
    int32_t scrollRow = 0;
    bool operator==(const ViewPosition&) const = default;
};

// The scroll bar's codes.
enum ScrollCode : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
};

// Applies one scroll code; thumb is the dragged position for the thumb-track
// code. Returns whether the view must be repainted. Afterwards the bar is set
// to scrollRow, whatever the code.
bool applyScrollCode(ViewPosition& position, int code, int32_t thumb = 0,
                     const ImageLayout& layout = kClassicLayout);

// "+" and "-" move the view by one row and leave the scroll bar alone.
// Returns whether the key is one of them (the view then repaints).
bool applyViewKey(ViewPosition& position, char key, const ImageLayout& layout = kClassicLayout);

// The "C" and "F" keys: every chip byte 0x00, or every word 0x3FFF (the data
// cells alternate 0x3F and 0xFF).
void clearChipBytes(MemoryImage& image, const ImageLayout& layout = kClassicLayout);
void fillChipWords(MemoryImage& image, const ImageLayout& layout = kClassicLayout);

}  // namespace burnet
