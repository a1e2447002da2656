// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ImageFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chip/ErasedImage.h"
#include "files/FileAccess.h"
#include "files/HexCheck.h"
#include "files/HexExport.h"
#include "files/HexReader.h"
#include "files/HexWriter.h"
#include "files/WholeFiles.h"

namespace burnet {

namespace {

constexpr mode_t kNewImageFileMode = 0666;  // less the umask
constexpr uint32_t kHexCodeBase = 0x0000;
constexpr uint32_t kHexConfigBase = 0x4000;

std::string systemReason(int error) {
    return error != 0 ? std::strerror(error) : "not a regular file";
}

// Reads up to length bytes from the file's current position into the image
// (no further than bound).
void readInto(std::FILE* file, MemoryImage& image, size_t first, size_t length, size_t bound,
              ImageMask& named) {
    length = std::min(length, bound - std::min(first, bound));
    for (size_t i = 0; i < length; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            return;
        }
        image.put(first + i, static_cast<uint8_t>(c));
        named.set(first + i);
    }
}

void loadBinary(std::FILE* file, MemoryImage& image, const BufferParts& parts, ImageMask& named) {
    const ImageLayout& l = parts.layout;
    if (parts.code) {
        readInto(file, image, l.codeOffset(0), parts.codeLength, l.imageBytes, named);
    }
    if (parts.data) {
        const long offset = parts.code ? static_cast<long>(parts.codeLength) : 0;
        if (std::fseek(file, offset, SEEK_SET) == 0) {
            readInto(file, image, l.configArea, parts.dataLength, l.imageBytes, named);
        }
    }
}

void loadHex(std::FILE* file, MemoryImage& image, const ImageLayout& layout, ImageLoad& result) {
    char status[kStatusTextSize] = {};
    loadHexFile(file, image, layout, status, &result.named);
    if (std::strcmp(status, kHexInvalidAddress) == 0) {
        result.outcome = LoadOutcome::InvalidAddress;
    } else if (std::strcmp(status, kHexInvalidChecksum) == 0) {
        result.outcome = LoadOutcome::InvalidChecksum;
    } else {
        result.outcome = LoadOutcome::Loaded;
    }
}

// A ".hex" file read whole and checked before the reader sees it.
void loadCheckedHex(const std::string& path, MemoryImage& image, const ImageLayout& layout,
                    ImageLoad& result, const std::function<void()>& beforeLoading) {
    std::string text;
    if (!readSmallFile(path, kImageFileLimit, text, result.message)) {
        result.outcome = LoadOutcome::NotRead;
        return;
    }
    std::string reason;
    if (!checkHexText(text, reason)) {
        result.outcome = LoadOutcome::NotHex;
        result.message = path + " is not an Intel HEX file: " + reason;
        return;
    }
    if (!checkHexReadWhole(text, reason)) {
        result.outcome = LoadOutcome::NotHex;
        result.message = path + " cannot be loaded whole: " + reason;
        return;
    }
    std::FILE* file = fmemopen(text.data(), text.size(), "rb");
    if (file == nullptr) {
        result.outcome = LoadOutcome::NotRead;
        result.message = "cannot read " + path;
        return;
    }
    if (beforeLoading) {
        beforeLoading();
    }
    loadHex(file, image, layout, result);
    std::fclose(file);
}

bool writeBufferHex(std::FILE* file, const MemoryImage& image, const BufferParts& parts) {
    bool written = true;
    HexAddressing addressing(needsExtendedAddresses(parts.layout));
    if (parts.code) {
        written = writeHexRecords(file, image, parts.layout.codeOffset(0), parts.codeLength,
                                  kHexCodeBase, &addressing) &&
                  written;
    }
    if (parts.data) {
        // The configuration memory at twice its base: 0x4000 on the classic chips.
        const uint32_t base =
            parts.layout == kClassicLayout ? kHexConfigBase : 2 * parts.layout.configBase;
        written = writeHexRecords(file, image, parts.layout.configArea, parts.dataLength, base,
                                  &addressing) &&
                  written;
    }
    return writeHexEndRecord(file) && written;
}

bool writeFrom(std::FILE* file, const MemoryImage& image, size_t first, size_t length) {
    const auto bytes = image.snapshot();
    length = std::min(length, bytes.size() - std::min(first, bytes.size()));
    return writeAll(file, bytes.data() + first, length);
}

bool writeBufferBinary(std::FILE* file, const MemoryImage& image, const BufferParts& parts) {
    bool written = true;
    if (parts.code) {
        written = writeFrom(file, image, parts.layout.codeOffset(0), parts.codeLength) && written;
    }
    if (parts.data) {
        written = writeFrom(file, image, parts.layout.configArea, parts.dataLength) && written;
    }
    return written;
}

bool writeImage(std::FILE* file, const std::string& path, const MemoryImage& image,
                const BufferParts& parts, SaveLayout layout) {
    if (layout == SaveLayout::RawImage) {
        return writeFrom(file, image, 0, parts.layout.imageBytes);
    }
    if (!isHexPath(path)) {
        return writeBufferBinary(file, image, parts);
    }
    if (layout == SaveLayout::Complete) {
        const std::string text =
            completeHexText(image, parts.layout, static_cast<uint32_t>(parts.codeLength / 2),
                            parts.code, parts.data, parts.configWords);
        return writeAll(file, text.data(), text.size());
    }
    return writeBufferHex(file, image, parts);
}

// Whether a file whatever its name is HEX text.
bool holdsHexText(const std::string& path) {
    std::string text;
    std::string ignored;
    return readSmallFile(path, kImageFileLimit, text, ignored) && checkHexText(text, ignored);
}

}  // namespace

bool isHexPath(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(".hex") != std::string::npos;
}

ImageLoad loadImageFile(const std::string& path, MemoryImage& image, const BufferParts& parts,
                        HexCheck check, const std::function<void()>& beforeLoading) {
    ImageLoad result;
    const bool hex = isHexPath(path) || (check == HexCheck::ByContent && holdsHexText(path));
    result.hexText = hex;
    if (hex && check != HexCheck::None) {
        loadCheckedHex(path, image, parts.layout, result, beforeLoading);
    } else {
        errno = 0;
        std::FILE* file = openForReading(path);
        if (file == nullptr) {
            result.outcome = LoadOutcome::NotRead;
            result.message = "cannot open " + path + ": " + systemReason(errno);
            return result;
        }
        if (beforeLoading) {
            beforeLoading();
        }
        if (hex) {
            loadHex(file, image, parts.layout, result);
        } else {
            loadBinary(file, image, parts, result.named);
            result.outcome = LoadOutcome::Loaded;
        }
        std::fclose(file);
    }
    if (const char* fault = readerFaultText(result.outcome)) {
        result.message = path + ": " + fault;
    }
    return result;
}

const char* readerFaultText(LoadOutcome outcome) {
    switch (outcome) {
        case LoadOutcome::InvalidAddress: return kHexInvalidAddress;
        case LoadOutcome::InvalidChecksum: return kHexInvalidChecksum;
        default: return nullptr;
    }
}

ImageSave saveImageFile(const std::string& path, const MemoryImage& image, const BufferParts& parts,
                        SaveLayout layout) {
    ImageSave result;
    errno = 0;
    std::FILE* file = createForWriting(path, kNewImageFileMode);
    if (file == nullptr) {
        result.outcome = SaveOutcome::NotCreated;
        result.message = "cannot create " + path + ": " + systemReason(errno);
        return result;
    }
    bool written = writeImage(file, path, image, parts, layout);
    written = closeAfterWriting(file) && written;
    if (!written) {
        result.outcome = SaveOutcome::NotWritten;
        result.message = "cannot write " + path;
        return result;
    }
    result.outcome = SaveOutcome::Saved;
    return result;
}

std::string imageFileBytes(const std::string& path, const MemoryImage& image,
                           const BufferParts& parts, SaveLayout layout) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr) {
        return {};
    }
    [[maybe_unused]] const bool written = writeImage(memory, path, image, parts, layout);
    std::fclose(memory);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

ImageSave replaceImageFile(const std::string& path, const MemoryImage& image,
                           const BufferParts& parts, SaveLayout layout) {
    ImageSave result;
    if (!replaceWholeFile(path, imageFileBytes(path, image, parts, layout), result.message)) {
        result.outcome = SaveOutcome::NotWritten;
        return result;
    }
    result.outcome = SaveOutcome::Saved;
    return result;
}

LeftOut leftOutBySaving(const std::string& path, const ImageMask& named, const BufferParts& parts,
                        SaveLayout layout) {
    LeftOut lost;
    if (layout == SaveLayout::RawImage) {
        return lost;  // every byte of the image
    }
    const bool hex = isHexPath(path);
    const bool complete = hex && layout == SaveLayout::Complete;
    const ImageLayout& l = parts.layout;
    const size_t codeWords = parts.code ? parts.codeLength / 2 : 0;
    auto wordNamed = [&](size_t offset) { return named[offset] || named[offset + 1]; };
    for (uint32_t w = 0; w < l.codeSlots; ++w) {
        lost.programWords += w >= codeWords && wordNamed(l.codeOffset(w)) ? 1 : 0;
    }
    for (uint32_t a = l.configBase; a < l.configEnd(); ++a) {
        const bool held =
            complete ? chipKeepsConfigWord(a, l, parts.configWords)
                     : parts.data && l.configOffset(a) + 2 <= l.configArea + parts.dataLength;
        lost.configWords += !held && wordNamed(l.configOffset(a)) ? 1 : 0;
    }
    // The buffer layouts hold no EEPROM; the complete HEX file holds it with "Data mem".
    const bool cellsHeld = complete && parts.data;
    for (uint32_t c = 0; c < l.dataCells; ++c) {
        lost.cells += !cellsHeld && named[l.dataOffset(c)] ? 1 : 0;
    }
    return lost;
}

}  // namespace burnet
