// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole small files in and out, with one-line messages that name the file
// and the system's reason: the command-line tool's files.

#include <cstddef>
#include <string>

namespace burnet {

inline constexpr size_t kImageFileLimit = 1 << 20;  // far above any file for these chips

// Reads a whole small file; false with the system's reason.
[[nodiscard]] bool readSmallFile(const std::string& path, size_t limit, std::string& bytes,
                                 std::string& message);

// Whether a file could be created or replaced at path (its folder exists and
// takes files; an existing file there is writable), without touching it.
[[nodiscard]] bool canWriteFileAt(const std::string& path, std::string& message);

// Replaces a file's contents; false with the system's reason.
[[nodiscard]] bool writeWholeFile(const std::string& path, const std::string& bytes,
                                  std::string& message);

// Replaces a file's contents whole or not at all (platform/FileReplacement.h:
// written beside it, then renamed over it, its mode kept); what exists and
// is not a regular file (a device, a FIFO) takes the bytes in place, as
// writeWholeFile writes them. False with the reason, the file as it was.
[[nodiscard]] bool replaceWholeFile(const std::string& path, const std::string& bytes,
                                    std::string& message);

}  // namespace burnet
