// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which folder of the tree may include which. Each library folder is a row
// that names the folders below it that it uses, as its libraries link them.
// A header is named from its row's folder without "src/" ("link/LineDriver.h",
// "ui/window/MainWindow.h", "sim/serial/EmulatedPins.h"); an include without
// a folder stays in its own.

#include <filesystem>
#include <string>
#include <vector>

namespace burnet::layers {

struct Layer {
    std::string folder;                // relative to the top, e.g. "src/ui/window"
    std::vector<std::string> allowed;  // the rows it may include besides its own, by name
    bool qt = false;                   // window code: may include Qt headers
};

// How includes name a row: its folder without a leading "src/".
std::string layerName(const Layer& layer);

const std::vector<Layer>& layerTable();

// The folders whose sources must each belong to a row.
const std::vector<std::string>& layeredTops();

// One line per include that crosses the table upwards or sideways, per Qt
// header outside the window code, and per source file that belongs to no
// row under one of the tops: "src/chip/Sessions.cpp:4: chip includes ui/Commands.h".
std::vector<std::string> layerFaults(const std::filesystem::path& top,
                                     const std::vector<Layer>& table,
                                     const std::vector<std::string>& tops);

}  // namespace burnet::layers
