// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopArguments.h"

#include <cstring>

#include "app/version/BurnetVersion.h"
#include "chip/ChipNames.h"

namespace burnet {

DesktopStart parseDesktopArguments(int argc, char** argv, DesktopArguments& arguments) {
    arguments = DesktopArguments{};
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (i > 0 && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            return DesktopStart::Help;
        }
        if (i > 0 && std::strcmp(arg, "--version") == 0) {
            return DesktopStart::Version;
        }
        if (i > 0 && std::strcmp(arg, "--user-settings") == 0) {
            arguments.userSettings = true;
            continue;
        }
        arguments.qtArguments.push_back(argv[i]);
    }
    arguments.qtArguments.push_back(nullptr);
    return DesktopStart::Run;
}

std::string desktopHelpText() {
    return "Burnet 84: the desktop programmer for " +
           chipList(servedDevices(), ChipNameForm::Part, " and ") +
           " chips.\n"
           "Usage: burnet [OPTIONS] [Qt options]\n"
           "\n"
           "Options:\n"
           "  -h,--help         print this help and exit\n"
           "  --version         print the version and exit\n"
           "  --user-settings   keep brn.ini and brn.set in $XDG_CONFIG_HOME/burnet\n"
           "                    (default ~/.config/burnet, made when missing) instead of\n"
           "                    the current folder; the desktop entry starts it so\n"
           "\n"
           "Ports are mapped with BURNET_LPT_378, BURNET_LPT_278, BURNET_LPT_3BC and\n"
           "BURNET_COM3 (a device, \"direct\" or sim[:FILE][,CHIP]); see man burnet.\n"
           "\n"
           "Exit status: 0 done, 1 there is no display or the settings folder cannot be used.\n";
}

std::string desktopVersionText() {
    return std::string("burnet ") + kBurnetVersion + "\n";
}

}  // namespace burnet
