// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two small files kept in the working directory: "brn.ini", the Options
// record's seven bytes, and "brn.set", the WiringSetup's five. Both are the
// raw bytes of their records in field order, no header. directory is where
// they live; the program passes ".", tests a folder of their own.

#include <cstdint>
#include <string>

#include "chip/Options.h"
#include "chip/State.h"
#include "link/LinkState.h"

namespace burnet {

inline constexpr char kOptionsFileName[] = "brn.ini";
inline constexpr char kWiringFileName[] = "brn.set";
inline constexpr unsigned kSettingsFileMode = 0660;  // new files, less the umask

inline constexpr char kOptionsSaved[] = "Your settings have been saved !";
inline constexpr char kOptionsNotSaved[] = "Error storing settings !";
inline constexpr char kSetupSaved[] = "Your setup has been saved !";
inline constexpr char kSetupNotSaved[] = "Error storing setup !";

// Gives the record its defaults, then lays the first bytes of "brn.ini" (up
// to seven) over them. A missing, short or unreadable file keeps defaults
// for what it lacks; nothing is reported.
void loadOptions(Options& options, const std::string& directory = ".");

// Stores the three control states as bytes 4 to 6 and writes "brn.ini" as
// exactly seven bytes; reports the outcome in the status bar.
void saveOptions(State& s, uint8_t codeSelected, uint8_t dataSelected, uint8_t deviceIndex,
                 const std::string& directory = ".");

// Writes the WiringSetup to "brn.set"; reports the outcome in the status bar.
// True when the file was written.
bool saveWiringSetup(LinkState& s, const std::string& directory = ".");

}  // namespace burnet
