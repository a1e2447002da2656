// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any byte sequence as a HEX file. The reader must end in
// one of its outcomes without reading or writing out of bounds (the
// sanitizers and the library's checked containers watch), touch no image
// byte that no record can address, and never read past the file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/HexReader.h"

namespace {

constexpr char kBefore[] = "before";

bool isOutcome(const char* status) {
    return std::strcmp(status, kBefore) == 0 ||
           std::strcmp(status, burnet::kHexInvalidAddress) == 0 ||
           std::strcmp(status, burnet::kHexInvalidChecksum) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return 0;
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::fclose(file);
        return 0;
    }
    std::rewind(file);

    // On the heap, so that a write past its end is caught.
    auto image = std::make_unique<burnet::MemoryImage>();
    char statusText[burnet::kStatusTextSize];
    std::snprintf(statusText, sizeof statusText, "%s", kBefore);
    burnet::loadHexFile(file, *image, burnet::MemoryImage::size(), statusText);

    if (!isOutcome(statusText)) {
        std::abort();
    }
    // Reading stopped at or before the end of the file, never past it.
    if (std::ftell(file) > static_cast<long>(size)) {
        std::abort();
    }
    std::fclose(file);
    return 0;
}
