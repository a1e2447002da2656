#pragma once
// The image bytes a HEX file names, read by the program's own HEX reader:
// the file is loaded over two images of different fill, and a byte it names
// holds the same value in both.

#include <cstdio>
#include <map>
#include <string>

#include "chip/MemoryImage.h"
#include "files/HexReader.h"

namespace burnet::cli::test {

using HexContents = std::map<size_t, uint8_t>;

inline HexContents hexContents(const std::string& path) {
    MemoryImage low, high;
    for (size_t i = 0; i < kImageSize; ++i) {
        low.put(i, 0x00);
        high.put(i, 0xFF);
    }
    char status[kStatusTextSize] = {};
    for (MemoryImage* image : {&low, &high}) {
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            loadHexFile(file, *image, kImageSize, status);
            std::fclose(file);
        }
    }
    HexContents named;
    for (size_t i = 0; i < kImageSize; ++i) {
        if (low.at(i) == high.at(i)) {
            named[i] = low.at(i);
        }
    }
    return named;
}

}  // namespace burnet::cli::test
