// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chips the program serves: the shipped chip files, then the user's own
// ($XDG_CONFIG_HOME/burnet/chips/*.toml), read once at the first use.

#include <string>

#include "chip/chipfile/ChipSet.h"

namespace burnet {

// Where the shipped chip files are: the source tree's when the program runs
// from its build folder (./dev, the tests), else share/burnet/chips beside
// the program's bin folder (/usr/share/burnet/chips for /usr/bin).
std::string shippedChipFolder();

// The user's chip folder; empty when neither XDG_CONFIG_HOME nor HOME gives
// one.
std::string userChipFolder();

// Every chip, read on the first call. The faults of files left out are
// kept for whoever tells the user (faultLines).
const ChipSet& loadedChips();

// One line per file left out: "FILE:LINE: what; its chips are left out".
std::vector<std::string> chipFileFaultLines(const ChipSet& set);

}  // namespace burnet
