// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsFolder.h"

#include "platform/UserConfigFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace burnet {

namespace {

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string userSettingsFolder(const char* xdgConfigHome, const char* home, std::string& error) {
    std::string folder = userConfigFolder(xdgConfigHome, home);
    if (!folder.empty()) {
        return folder;
    }
    error = "neither XDG_CONFIG_HOME nor HOME names an absolute folder for the settings";
    return {};
}

bool enterSettingsFolder(const std::string& folder, std::string& error) {
    // Each folder on the way, from the top down; one that exists is kept as
    // it is.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = systemError("cannot make the settings folder", part);
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    if (chdir(folder.c_str()) != 0) {
        error = systemError("cannot use the settings folder", folder);
        return false;
    }
    return true;
}

}  // namespace burnet
