// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hex view's rows as text: address, eight words, the sixteen bytes as
// characters, for the code rows of a device's program memory, the
// configuration rows and the data rows, each area under a heading.

#include <cstdint>
#include <string>

#include "chip/MemoryImage.h"

namespace burnet::cli {

// One row: the address the hex view shows (word address, data rows biased
// as in the view: 0x900 is 2100, 0x910 is 2108), the 8 words high byte
// first, and the bytes as characters, those that cannot be printed as ".".
std::string dumpRow(const MemoryImage& image, uint32_t offset,
                    const ImageLayout& layout = kClassicLayout);

// The rows of an image in a layout: program memory up to codeWords, the
// configuration area, the layout's cells.
std::string dumpImage(const MemoryImage& image, const ImageLayout& layout, uint32_t codeWords);
inline std::string dumpImage(const MemoryImage& image, uint32_t codeWords) {
    return dumpImage(image, kClassicLayout, codeWords);
}

}  // namespace burnet::cli
