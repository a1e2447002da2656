// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making a folder and the folders above it, as the settings folders need.

#include <string>

namespace burnet {

// Makes each missing folder on the way to folder, from the top down, private
// to the user; one that exists is kept as it is. False with the folder that
// could not be made in failed (errno tells why).
[[nodiscard]] bool makeFolderPath(const std::string& folder, std::string& failed);

}  // namespace burnet
