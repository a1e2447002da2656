// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading and saving the image, with no window behind it: the Load and Save
// commands and the command-line tool both come here. A path that contains
// ".hex" (in any case) is a HEX file, any other a binary file of the buffer
// layout: the code part, then the data part, which is configuration words
// 0x2000 up (image bytes 0x800 on), not the data EEPROM.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <span>

#include "chip/ChipProfile.h"
#include "chip/MemoryImage.h"

namespace burnet {

// The parts of a binary file (and of Save's HEX records) and their lengths,
// and the layout of the image they are taken from and put into.
struct BufferParts {
    bool code = true;
    bool data = true;
    size_t codeLength = 0;  // 2 x the device's program words
    size_t dataLength = 0;  // the device's data part, at most 64 bytes
    ImageLayout layout = kClassicLayout;
    std::span<const ChipConfigWord> configWords{};  // the device's; none: the one at 0x2007
};

enum class LoadOutcome {
    Loaded,           // the whole file was read without a fault
    NotRead,          // nothing loaded: the file could not be opened or read
    NotHex,           // nothing loaded: a ".hex" file that is no HEX text (strict loads)
    InvalidAddress,   // the reader stopped at a record outside the image
    InvalidChecksum,  // the reader stopped at a record whose checksum is wrong
};

// None: as Load reads. Strict: a ".hex" file must be HEX text. ByContent:
// as Strict, and a file of another name that is HEX text is read as HEX.
enum class HexCheck { None, Strict, ByContent };

struct ImageLoad {
    LoadOutcome outcome = LoadOutcome::NotRead;
    ImageMask named;       // the image bytes the file set, also before a reader fault
    std::string message;   // for any outcome but Loaded: one line naming the file
    bool hexText = false;  // read as Intel HEX (else as a binary file)

    bool ok() const { return outcome == LoadOutcome::Loaded; }
    // Whether the file was taken in at all (a reader fault may follow records).
    bool fileRead() const {
        return outcome != LoadOutcome::NotRead && outcome != LoadOutcome::NotHex;
    }
};

// Whether the path names a HEX file: ".hex" anywhere in it, in any case.
bool isHexPath(const std::string& path);

// Loads the file over image; every byte the file does not name keeps its
// value. Strict: a ".hex" file must pass checkHexText first. beforeLoading,
// when given, runs once the file has been opened (and checked), before the
// first byte goes into the image.
ImageLoad loadImageFile(const std::string& path, MemoryImage& image, const BufferParts& parts,
                        HexCheck check = HexCheck::None,
                        const std::function<void()>& beforeLoading = {});

// The reader's status text for a reader fault; nullptr for other outcomes.
const char* readerFaultText(LoadOutcome outcome);

enum class SaveLayout {
    Buffer,    // Save's: HEX records of the parts, or a binary file of them
    Complete,  // a HEX path as the complete INHX8M file; otherwise as Buffer
    RawImage,  // every byte of the layout's image (4096 on the classic chips)
};

enum class SaveOutcome { Saved, NotCreated, NotWritten };

struct ImageSave {
    SaveOutcome outcome = SaveOutcome::NotCreated;
    std::string message;  // for any outcome but Saved: one line naming the file

    bool ok() const { return outcome == SaveOutcome::Saved; }
};

// The bytes saveImageFile writes.
std::string imageFileBytes(const std::string& path, const MemoryImage& image,
                           const BufferParts& parts, SaveLayout layout);

// Saves as saveImageFile does, but replaces the file whole or not at all
// (replaceWholeFile): a failed save leaves the old file as it was.
ImageSave replaceImageFile(const std::string& path, const MemoryImage& image,
                           const BufferParts& parts, SaveLayout layout);

// What a file of named locations loses when saved to path in layout.
struct LeftOut {
    size_t programWords = 0;
    size_t configWords = 0;  // 0x2000 to 0x207F
    size_t cells = 0;
};
LeftOut leftOutBySaving(const std::string& path, const ImageMask& named, const BufferParts& parts,
                        SaveLayout layout);

// Creates or truncates the file and writes the image into it in layout.
// Complete writes program words up to parts.codeLength / 2 when parts.code,
// and the data cells when parts.data.
ImageSave saveImageFile(const std::string& path, const MemoryImage& image, const BufferParts& parts,
                        SaveLayout layout = SaveLayout::Buffer);

}  // namespace burnet
