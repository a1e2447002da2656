// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's folder of this program's own files, by the base-directory
// rules: $XDG_CONFIG_HOME/burnet, or ~/.config/burnet when XDG_CONFIG_HOME
// is unset, empty or not an absolute path.

#include <string>

namespace burnet {

// The folder for these values of XDG_CONFIG_HOME and HOME (either may be
// null); empty when neither gives an absolute path.
std::string userConfigFolder(const char* xdgConfigHome, const char* home);

}  // namespace burnet
