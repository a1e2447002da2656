// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The image bytes a HEX file names and their values, as the program's own
// HEX reader takes them.

#include <cstdio>
#include <map>
#include <string>

#include "chip/MemoryImage.h"
#include "files/HexReader.h"

namespace burnet::test {

using HexContents = std::map<size_t, uint8_t>;

inline HexContents hexContents(const std::string& path,
                               const ImageLayout& layout = kClassicLayout) {
    MemoryImage image;
    ImageMask named;
    char status[kStatusTextSize] = {};
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        loadHexFile(file, image, layout, status, &named);
        std::fclose(file);
    }
    HexContents contents;
    for (size_t i = 0; i < layout.imageBytes; ++i) {
        if (named[i]) {
            contents[i] = image.at(i);
        }
    }
    return contents;
}

}  // namespace burnet::test
