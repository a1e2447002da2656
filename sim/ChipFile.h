// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file an emulated chip's memory is kept in between runs: a store of one
// chip. It names the chip it holds, so that it is never read as another kind
// (a 16F84's file read as a 16F83 would lose words 512-1023); it is locked
// while a program holds it, read again each time the chip enters programming
// mode, and replaced whole (see platform/FileReplacement.h) only when the
// chip's memory has changed.
//
// Layout (2144 bytes for the chips of 1024 words or fewer and 64 cells; a
// larger chip has its own words and cells in the same places), every word
// little-endian, 16 bits:
//   offset    0   8 bytes  magic "B84CHIP\x02"
//   offset    8   8 bytes  the chip's name ("16F84"), padded with NULs
//   offset   16   1024 program words (a 16F83 uses the first 512; the rest
//                 are stored as 0x3FFF)
//   offset 2064   8 words 0x2000-0x2007: ID words 0-3, three reserved
//                 words, the configuration word
//   offset 2080   64 data cells, one byte each
// then, on a chip of two configuration words, the second (0x2008); and on a
// chip with a calibration word above 0x2007 (0x2008 on the 12F683 and
// 16F684/688/690), that word. A file of such a chip without it (as it was
// written before) still loads, the chip keeping its own word.
// The first layout (2136 bytes, magic "B84CHIP\x01", no name) is still read,
// as the chip it is opened for, unless it holds program words that chip does
// not have. A missing file is an erased chip.
//
// The lock is the name of the file really used (symbolic links followed) with
// ".lock" added, held with flock(2) and naming its holder. The program makes
// it whole with a mark of its own, never over a file that is there, and keeps
// it when the holder lets go; a file of that name without the mark is the
// user's, and the chip file is not used while it is there.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "sim/EmulatedChip.h"

namespace burnet::sim {

inline constexpr size_t kSimFileSize = 2144;
// The size of a chip's file (kSimFileSize for the first chips).
size_t chipFileSize(ChipKind kind);
inline constexpr size_t kUnnamedSimFileSize = 2136;  // the first layout

// The file's bytes for the chip's memory.
std::string encodeChipFile(const EmulatedChip& chip);

// Puts the file's bytes into the chip; false with the reason (naming path),
// the chip untouched, when they are not a file of this chip.
[[nodiscard]] bool decodeChipFile(const std::string& bytes, const std::string& path,
                                  EmulatedChip& chip, std::string& error);

// The chip's memory from the file (a missing file is an erased chip); false
// with the reason, the chip untouched, when the file cannot be used.
[[nodiscard]] bool loadChipFile(const std::string& path, EmulatedChip& chip, std::string& error);

class ChipFile {
public:
    // Locks path for this holder and loads it into chip. nullptr with the
    // reason when the file is held by another program (or another holder in
    // this one), is not a regular file, is read-only, or holds another chip.
    static std::unique_ptr<ChipFile> open(const std::string& path, EmulatedChip& chip,
                                          std::string& error);
    ~ChipFile();
    ChipFile(const ChipFile&) = delete;
    ChipFile& operator=(const ChipFile&) = delete;

    // Reads the file into the chip again: what another writer put there, or
    // what it held before a save that failed. False with the reason, the
    // chip untouched.
    [[nodiscard]] bool reload(EmulatedChip& chip, std::string& error);
    // Writes the chip's memory when it differs from what the file holds;
    // false with the reason, the file as it was.
    [[nodiscard]] bool save(const EmulatedChip& chip, std::string& error);

    const std::string& path() const { return path_; }
    // Why the last save failed; empty after a good one.
    const std::string& lastSaveError() const { return saveError_; }

private:
    ChipFile(std::string path, std::string real, int lockFd)
        : path_(std::move(path)), real_(std::move(real)), lockFd_(lockFd) {}
    bool readInto(EmulatedChip& chip, std::string& error);

    std::string path_;  // as the user named it, for messages
    std::string real_;  // the file it resolved to when locked: read, written and locked
    int lockFd_;
    std::string held_;  // the file's contents as last read or written, in the layout above
    std::string saveError_;
};

// Keeps the chip in the file: read again at each entry into programming
// mode, written at each exit. Each failure goes to onFault, in words for
// the user; the file must outlive the chip's use.
void keepChipInFile(EmulatedChip& chip, ChipFile& file,
                    std::function<void(const std::string&)> onFault);

}  // namespace burnet::sim
