// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file a path really names: absolute, with every symbolic link, "." and
// ".." resolved, as the kernel resolves it when the file is opened. A final
// link whose target does not exist yet resolves to that target, so that the
// file a save would create there is the one a lock is taken on.

#include <string>

namespace burnet {

// The resolved path; the path made absolute as it is when a folder on the
// way cannot be read (the open would fail there, and says why).
std::string resolvedPath(const std::string& path);

// Whether two paths name the same file: the same inode when both exist,
// else the same resolved path.
bool sameResolvedFile(const std::string& a, const std::string& b);

}  // namespace burnet
