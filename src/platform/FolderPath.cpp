// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderPath.h"

#include <sys/stat.h>

#include <cerrno>

namespace burnet {

bool makeFolderPath(const std::string& folder, std::string& failed) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            failed = part;
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

}  // namespace burnet
