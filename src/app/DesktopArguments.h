// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's own command-line options. Everything else on the
// command line is left for Qt (-platform, -style, ...), as it always was.

#include <string>
#include <vector>

namespace burnet {

struct DesktopArguments {
    bool userSettings = false;       // --user-settings
    std::vector<char*> qtArguments;  // argv without our options, for QApplication
};

enum class DesktopStart {
    Run,      // start the window
    Help,     // print desktopHelpText() and stop
    Version,  // print desktopVersionText() and stop
};

DesktopStart parseDesktopArguments(int argc, char** argv, DesktopArguments& arguments);

std::string desktopHelpText();
std::string desktopVersionText();

}  // namespace burnet
