// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's own settings beyond brn.ini and brn.set (whose
// formats stay as they are): key=value lines in "window.conf" in the user's
// settings folder, $XDG_CONFIG_HOME/burnet or ~/.config/burnet. Unknown keys
// and lines are skipped, so that an older program reads a newer file.

#include <string>

namespace burnet {

struct WindowSettings {
    bool saveAndVerify = false;  // the Save and Verify commands are offered
    bool lowVoltage = false;     // the chip is programmed in low-voltage mode
    bool operator==(const WindowSettings&) const = default;
};

inline constexpr char kWindowSettingsFileName[] = "window.conf";

// The file in the user's settings folder (app/SettingsFolder.h finds it).
std::string windowSettingsFile(const std::string& folder);

// The settings the file holds over the defaults; a missing or unreadable
// file, or a line that is not key=value with a known key and 0 or 1, leaves
// the defaults for what it does not give.
WindowSettings loadWindowSettings(const std::string& file);

// Writes the file whole or not at all, making its folder (private to the
// user) when it is missing; false with the reason.
[[nodiscard]] bool saveWindowSettings(const std::string& file, const WindowSettings& settings,
                                      std::string& error);

// The file's text for the settings.
std::string windowSettingsText(const WindowSettings& settings);

}  // namespace burnet
