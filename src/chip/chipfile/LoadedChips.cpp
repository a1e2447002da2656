// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/chipfile/LoadedChips.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/UserConfigFolder.h"

namespace burnet {

namespace {

std::string programFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

bool within(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.rfind(folder + "/", 0) == 0;
}

}  // namespace

std::string shippedChipFolder() {
    const std::string program = programFolder();
    if (within(program, BURNET_BUILD_FOLDER) || program == BURNET_BUILD_FOLDER) {
        return BURNET_SOURCE_CHIP_FOLDER;
    }
    return (std::filesystem::path(program).parent_path() / "share/burnet/chips").string();
}

std::string userChipFolder() {
    const std::string folder =
        userConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    return folder.empty() ? folder : folder + "/chips";
}

const ChipSet& loadedChips() {
    static const ChipSet* const set = [] {
        auto* chips = new ChipSet;
        chips->addFolder(shippedChipFolder(), false);
        if (const std::string user = userChipFolder(); !user.empty()) {
            chips->addFolder(user, true);
        }
        return chips;
    }();
    return *set;
}

std::vector<std::string> chipFileFaultLines(const ChipSet& set) {
    std::vector<std::string> lines;
    std::set<std::string> told;
    for (const ChipFileFault& fault : set.faults()) {
        if (told.insert(fault.file).second) {
            lines.push_back(fault.text() + "; the chips of " + fault.file + " are left out");
        }
    }
    return lines;
}

}  // namespace burnet
