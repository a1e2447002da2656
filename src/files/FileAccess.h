// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening the files of one command. A file to read must be a regular file, so
// that a FIFO or a device can neither hang the program nor feed it endlessly;
// a file to write is created or truncated and may be anything that takes
// bytes. Opens never block.

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace burnet {

// The file opened for reading, binary, or nullptr.
[[nodiscard]] std::FILE* openForReading(const std::string& path);

// The file created, or truncated to length 0, for writing, binary; a new file
// gets mode (less the umask). nullptr when it cannot be created.
[[nodiscard]] std::FILE* createForWriting(const std::string& path, mode_t mode);

// Writes count bytes; false when the file did not take them all.
[[nodiscard]] bool writeAll(std::FILE* file, const void* bytes, size_t count);

// Closes the file; false when buffered bytes could not be written or an
// earlier write on it failed.
[[nodiscard]] bool closeAfterWriting(std::FILE* file);

}  // namespace burnet
