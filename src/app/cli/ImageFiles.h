#pragma once
// The image and the files of the command-line tool: the image an erased
// chip reads, loading a file over it as the Load command does (after making
// sure a HEX file is one), which locations a file names, and saving what a
// Read brought in.

#include <array>
#include <cstdint>
#include <string>

#include "app/cli/TerminalUi.h"
#include "chip/State.h"

namespace burnet::cli {

// Program, ID and configuration words 0x3FFF, the other configuration
// locations 0x0000 (as the chip reads them), data cells 0xFF; the bytes past
// the chip's areas zero.
void fillAsErasedChip(MemoryImage& image);
void fillWithZeros(MemoryImage& image);

struct LoadResult {
    bool ok = false;         // the file was loaded without a message
    bool loadedAny = false;  // something was loaded (a reader error may follow records)
    std::string message;     // one line: what went wrong
};

// Loads path over s.image exactly as the Load command does (a ".hex" path as
// HEX, anything else as a binary image with the ui's boxes and the device's
// sizes), then normalises the configuration word for the device. A file that
// cannot be opened, or a ".hex" file that is not Intel HEX text, loads
// nothing. s.ui must be ui.
LoadResult loadImageFile(State& s, TerminalUi& ui, const std::string& path);

// The image bytes a file names: for HEX every byte of a data record, for a
// binary image the bytes its length covers in the parts the boxes choose.
using NamedBytes = std::array<bool, kImageSize>;
NamedBytes namedBytes(const State& s, bool codeBox, bool dataBox, const std::string& path);

enum class SaveFormat { ByPath, RawImage };

// Saves the image as Read does: a ".hex" path as a complete INHX8M file
// (program words when withCode, data cells when withData); otherwise a
// binary image with the parts the ui's boxes choose; RawImage: all 4096
// image bytes. False with a one-line message when the file cannot be written.
[[nodiscard]] bool saveImageFile(State& s, TerminalUi& ui, const std::string& path,
                                 SaveFormat format, bool withCode, bool withData,
                                 std::string& message);

// Reads a whole small file; false with the system's reason.
[[nodiscard]] bool readSmallFile(const std::string& path, size_t limit, std::string& bytes,
                                 std::string& message);
// Replaces a file's contents; false with the system's reason.
// Whether a file could be created or replaced at path (its folder exists and
// takes files; an existing file there is writable), without touching it.
[[nodiscard]] bool canWriteFileAt(const std::string& path, std::string& message);

[[nodiscard]] bool writeWholeFile(const std::string& path, const std::string& bytes,
                                  std::string& message);

}  // namespace burnet::cli
