// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserConfigFolder.h"

namespace burnet {

namespace {

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

std::string userConfigFolder(const char* xdgConfigHome, const char* home) {
    if (absolute(xdgConfigHome)) {
        return std::string(xdgConfigHome) + "/burnet";
    }
    if (absolute(home)) {
        return std::string(home) + "/.config/burnet";
    }
    return {};
}

}  // namespace burnet
