// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replacing a file's contents so that it holds either all its old bytes or all
// the new ones, whatever happens meanwhile (a full disk, a crash, a second
// program doing the same): the new bytes go to a file of a unique name in the
// same folder, are synced to the disk, and that file is renamed over the old
// one. The new file keeps the old one's permissions; a file made anew gets
// 0666 less the umask.

#include <string>

namespace burnet {

// Replaces path's contents with bytes; false with the reason (the file left
// as it was) when that cannot be done. A file nobody may write is refused,
// not replaced; a symbolic link is followed, so its target gets the bytes.
[[nodiscard]] bool replaceFileContents(const std::string& path, const std::string& bytes,
                                       std::string& error);

// Whether a file that exists is one that replaceFileContents refuses: a file
// with no write permission for anyone, or one this process may not write.
[[nodiscard]] bool isReadOnlyFile(const std::string& path);

}  // namespace burnet
