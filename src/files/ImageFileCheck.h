// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What burnet-cli makes sure of in a file before any chip work, so that a
// write that cannot succeed neither erases the chip nor says it succeeded.

#include <cstddef>
#include <cstdint>
#include <string>

#include <span>

#include "chip/ChipProfile.h"
#include "chip/MemoryImage.h"
#include "files/ImageFile.h"

namespace burnet {

// Whether a binary file of size bytes is laid out for a device whose parts
// are codeLength and dataLength long: both parts, or one of them alone, as
// Save writes them with the "Code mem" and "Data mem" boxes.
bool binarySizeFits(size_t size, size_t codeLength, size_t dataLength);

// A binary file that fits no layout of the device; false with one line
// naming the file, the device and the sizes that fit.
[[nodiscard]] bool checkBinarySize(const std::string& path, const BufferParts& device,
                                   const char* deviceName, std::string& problem);

// The image loaded from a file: it names at least one location, no word it
// names holds more than 14 bits, and it sets no configuration word the chip
// does not keep to anything but the 0x0000 the chip reads there. Program
// words from codeWords on are not looked at (they are left out). False with
// one line naming the file and the first location at fault.
[[nodiscard]] bool checkLoadedImage(const std::string& path, const MemoryImage& image,
                                    const ImageMask& named, uint32_t codeWords,
                                    const char* deviceName, std::string& problem,
                                    const ImageLayout& layout = kClassicLayout,
                                    std::span<const ChipConfigWord> configWords = {});

}  // namespace burnet
