// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replacing a file's contents so that it holds either all its old bytes or all
// the new ones, whatever happens meanwhile (a full disk, a crash, a second
// program doing the same): the new bytes go to a file without a name in the
// same folder (O_TMPFILE), are synced to the disk, and that file is named and
// renamed over the old one, so that a process killed while it writes leaves
// no file behind. The new file keeps the old one's owner, group and
// permissions; a file made anew gets 0666 less the umask. A file with more
// than one name (hard links) is written in place instead, so that all its
// names keep seeing one file.

#include <string>

namespace burnet {

// Replaces path's contents with bytes; false with the reason (the file left
// as it was) when that cannot be done. A file nobody may write is refused,
// not replaced; a symbolic link is followed, so its target gets the bytes.
// The reason names shown when given, else path.
[[nodiscard]] bool replaceFileContents(const std::string& path, const std::string& bytes,
                                       std::string& error, const std::string& shown = {});

// Removes what a process killed at the one moment a replacement has a name
// of its own (".burnet-XXXXXXXX.tmp", between naming the new contents and
// renaming them over the file) left in folder: names of that form whose
// writer's lock is free. A replacement does this once per folder and process.
void removeStaleReplacements(const std::string& folder);

// Whether a file that exists is one that replaceFileContents refuses: a file
// with no write permission for anyone, or one this process may not write.
[[nodiscard]] bool isReadOnlyFile(const std::string& path);

}  // namespace burnet
