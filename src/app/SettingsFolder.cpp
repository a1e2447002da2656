// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FolderPath.h"

namespace burnet {

namespace {

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string userSettingsFolder(const char* xdgConfigHome, const char* home, std::string& error) {
    if (absolute(xdgConfigHome)) {
        return std::string(xdgConfigHome) + "/burnet";
    }
    if (absolute(home)) {
        return std::string(home) + "/.config/burnet";
    }
    error = "neither XDG_CONFIG_HOME nor HOME names an absolute folder for the settings";
    return {};
}

bool enterSettingsFolder(const std::string& folder, std::string& error) {
    std::string failed;
    if (!makeFolderPath(folder, failed)) {
        error = systemError("cannot make the settings folder", failed);
        return false;
    }
    if (chdir(folder.c_str()) != 0) {
        error = systemError("cannot use the settings folder", folder);
        return false;
    }
    return true;
}

}  // namespace burnet
