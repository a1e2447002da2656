// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the desktop program keeps brn.ini and brn.set when it is started
// from the desktop: $XDG_CONFIG_HOME/burnet, or ~/.config/burnet when
// XDG_CONFIG_HOME is unset, empty or not an absolute path. The program runs
// in that folder, so the two files keep their plain relative names.

#include <string>

namespace burnet {

// The folder for these values of XDG_CONFIG_HOME and HOME (either may be
// null); empty, with error set, when neither gives an absolute path.
std::string userSettingsFolder(const char* xdgConfigHome, const char* home, std::string& error);

// Makes folder (and the folders above it, private to the user, as the
// base-directory rules ask) when missing and makes it the current folder.
bool enterSettingsFolder(const std::string& folder, std::string& error);

}  // namespace burnet
