// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Load and Save commands: the image to and from HEX files (a path that
// contains ".hex", in any case) and raw binary files. The "Code mem" and
// "Data mem" boxes choose the parts; the selected device gives the code
// part's length. A buffer file's data part is configuration words 0x2000 to
// 0x201F (image bytes 0x800-0x83F), not the data EEPROM.

#include <cstddef>
#include <string>

#include "chip/State.h"
#include "files/ImageFile.h"
#include "platform/UserInterface.h"

namespace burnet {

inline constexpr char kInitialPath[] = "*.hex";
inline constexpr size_t kDataPartMax = 64;

inline constexpr char kLoadOpenFailed[] = "Error opening file !!!";
inline constexpr char kSaveOpenFailed[] = "Saving Error: Can't open file !";
inline constexpr char kSaveCreateFailedBox[] = "ERROR: Unable to create file !";
inline constexpr char kSaveComplete[] = "Saving Buffer complete...";
inline constexpr char kSaveWriteFailed[] = "Saving Error: Can't write file !";

// Shows the file chooser on pathBuffer and leaves its answer there; a
// cancelled chooser leaves the buffer as it was.
void chooseFile(UserInterface& ui, std::string& pathBuffer, bool save);

// A path with the wildcard "*" (a cancelled chooser's "*.hex") names no file:
// it is neither opened nor created.
bool isWildcardPath(const std::string& path);

// "Loading file %s..." for the path, into statusText. A path too long for it
// is cut at its start and keeps its end, the file's name, behind "...".
void setLoadingStatus(State& s, const std::string& path);

// The code part's length for a device: 2 x its words, at most the image.
size_t codePartLength(const State& s, int device);

// The parts the "Code mem" and "Data mem" boxes choose, with the device's lengths.
BufferParts bufferParts(State& s, int device);

// Load after the chooser: the "Loading file" status, the load, its outcome in
// the status bar, the hex view and the fuse controls brought up to date.
// HexCheck::Strict takes the file in first and, when it cannot be loaded at
// all (or a ".hex" file is no HEX text), shows and changes nothing.
ImageLoad loadBufferFile(State& s, const std::string& path, HexCheck check = HexCheck::None);

// Save after the chooser: the file written, its outcome in the status bar, a
// box when it cannot be created.
ImageSave saveBufferFile(State& s, const std::string& path);

// The Load command.
void loadBuffer(State& s);

// The Save command.
void saveBuffer(State& s);

}  // namespace burnet
