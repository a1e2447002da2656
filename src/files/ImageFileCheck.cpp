// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ImageFileCheck.h"

#include <sys/stat.h>

#include <cstdio>

#include "chip/ErasedImage.h"

namespace burnet {

namespace {

constexpr uint16_t kWordBits = 0x3FFF;

std::string hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

bool wordNamed(const ImageMask& named, size_t offset) {
    return named[offset] || named[offset + 1];
}

}  // namespace

bool binarySizeFits(size_t size, size_t codeLength, size_t dataLength) {
    return size == codeLength + dataLength || size == codeLength || size == dataLength;
}

bool checkBinarySize(const std::string& path, const BufferParts& device, const char* deviceName,
                     std::string& problem) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return true;  // the load says why it cannot be read
    }
    const auto size = static_cast<size_t>(info.st_size);
    if (binarySizeFits(size, device.codeLength, device.dataLength)) {
        return true;
    }
    problem = path + ": " + std::to_string(size) + " bytes fit no binary layout of the " +
              deviceName + " (" + std::to_string(device.codeLength + device.dataLength) + ", " +
              std::to_string(device.codeLength) + " or " + std::to_string(device.dataLength) +
              " bytes)";
    return false;
}

bool checkLoadedImage(const std::string& path, const MemoryImage& image, const ImageMask& named,
                      uint32_t codeWords, const char* deviceName, std::string& problem,
                      const ImageLayout& layout, std::span<const ChipConfigWord> configWords) {
    if (named.none()) {
        problem = path + " names no location of the chip";
        return false;
    }
    auto tooWide = [&](uint32_t address, size_t offset) {
        if (wordNamed(named, offset) && image.word(offset) > kWordBits) {
            problem = path + " sets " + hex4(address) + " to " + hex4(image.word(offset)) +
                      ", more than 14 bits";
            return true;
        }
        return false;
    };
    for (uint32_t w = 0; w < codeWords && w < layout.codeSlots; ++w) {
        if (tooWide(w, layout.codeOffset(w))) {
            return false;
        }
    }
    for (uint32_t a = layout.configBase; a < layout.configEnd(); ++a) {
        const size_t offset = layout.configOffset(a);
        if (tooWide(a, offset)) {
            return false;
        }
        if (wordNamed(named, offset) && !chipKeepsConfigWord(a, layout, configWords) &&
            image.word(offset) != 0) {
            problem = path + " sets " + hex4(a) + " to " + hex4(image.word(offset)) + ": the " +
                      deviceName + " has no configuration word there";
            return false;
        }
    }
    return true;
}

}  // namespace burnet
