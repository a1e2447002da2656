#pragma once
// Which folder of the tree may include which: each layer names the folders
// below it that it uses. A header is named from its folder ("link/LineDriver.h",
// "sim/EmulatedChip.h"); an include without a folder stays in its own.

#include <filesystem>
#include <string>
#include <vector>

namespace burnet::layers {

struct Layer {
    std::string folder;                // relative to the top, e.g. "src/chip"
    std::string name;                  // how includes name it, e.g. "chip"
    std::vector<std::string> allowed;  // the names it may include besides its own
    bool core;                         // standard library and POSIX only: no Qt
};

const std::vector<Layer>& layerTable();

// One line per include that crosses the table upwards or sideways, or a Qt
// header in the core: "src/chip/Sessions.cpp:4: chip includes ui/Commands.h".
std::vector<std::string> layerFaults(const std::filesystem::path& top,
                                     const std::vector<Layer>& table);

}  // namespace burnet::layers
