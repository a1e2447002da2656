// SPDX-License-Identifier: GPL-3.0-or-later
#include "layers/IncludeLayers.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

namespace burnet::layers {

namespace fs = std::filesystem;

std::string layerName(const Layer& layer) {
    const std::string src = "src/";
    return layer.folder.rfind(src, 0) == 0 ? layer.folder.substr(src.size()) : layer.folder;
}

// Each row lists the rows below it that its folder's libraries are built
// against, directly or through the libraries they link: a folder includes
// only what it is built on.
const std::vector<Layer>& layerTable() {
    static const std::vector<Layer> table = {
        {"src/platform", {}},
        // Data files as plain values: the one folder that knows the TOML library.
        {"src/datafile", {}},
        // The link checks the board's frames with the firmware's own check.
        {"src/link", {"platform", "firmware/core"}},
        {"src/chip", {"platform", "datafile", "link", "firmware/core"}},
        {"src/files", {"platform", "datafile", "link", "chip", "firmware/core"}},
        {"src/hwtest", {"platform", "link", "firmware/core"}},
        {"src/hexview", {"platform", "datafile", "link", "chip", "firmware/core"}, true},
        {"src/ui", {"platform", "datafile", "link", "chip", "files", "hwtest", "firmware/core"}},
        {"src/ui/window",
         {"platform", "datafile", "link", "chip", "files", "hwtest", "hexview", "ui",
          "firmware/core"},
         true},
        // The programmer board's protocol core builds for the board too: it
        // includes nothing of ours, and the emulated programmer sits on it.
        {"firmware/core", {}},
        {"firmware/board", {"firmware/core"}},
        // The emulated chip takes its facts from the chip layer.
        {"sim", {"platform", "datafile", "link", "chip", "firmware/core"}},
        {"sim/serial", {"platform", "datafile", "link", "chip", "sim", "firmware/core"}},
        {"firmware/rig",
         {"platform", "datafile", "link", "chip", "sim", "sim/serial", "firmware/core"}},
        {"src/app/version", {}},
        {"src/app/programmer",
         {"platform", "datafile", "link", "chip", "sim", "sim/serial", "firmware/core"}},
        {"src/app/cli",
         {"platform", "datafile", "link", "chip", "files", "hwtest", "sim", "sim/serial",
          "firmware/core", "app/programmer", "app/version"}},
        {"src/app",
         {"platform", "datafile", "link", "chip", "files", "hwtest", "hexview", "ui", "ui/window",
          "sim", "sim/serial", "firmware/core", "app/programmer", "app/version"},
         true},
    };
    return table;
}

const std::vector<std::string>& layeredTops() {
    static const std::vector<std::string> tops = {"src", "sim", "firmware"};
    return tops;
}

namespace {

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".in";
}

bool within(const std::string& path, const std::string& folder) {
    return path.rfind(folder + "/", 0) == 0;
}

// The row a path belongs to: the longest folder of the table above it.
const Layer* layerOfPath(const std::string& relative, const std::vector<Layer>& table) {
    const Layer* best = nullptr;
    for (const Layer& layer : table) {
        if (within(relative, layer.folder) &&
            (best == nullptr || layer.folder.size() > best->folder.size())) {
            best = &layer;
        }
    }
    return best;
}

// The row an include names: the longest row name its folder starts with.
const Layer* layerOfHeader(const std::string& header, const std::vector<Layer>& table) {
    const Layer* best = nullptr;
    for (const Layer& layer : table) {
        const std::string name = layerName(layer);
        if (within(header, name) && (best == nullptr || name.size() > layerName(*best).size())) {
            best = &layer;
        }
    }
    return best;
}

// The row of a quoted include: the file next to the includer when there is
// one ("window/MainWindow.h" from src/ui), else the row its name starts with.
const Layer* includedLayer(const fs::path& top, const fs::path& includer, const std::string& header,
                           const std::vector<Layer>& table) {
    const fs::path beside = (includer.parent_path() / header).lexically_normal();
    if (fs::exists(beside)) {
        const std::string relative = fs::relative(beside, top).generic_string();
        if (const Layer* layer = layerOfPath(relative, table)) {
            return layer;
        }
    }
    return layerOfHeader(header, table);
}

void checkFile(const fs::path& top, const fs::path& file, const Layer& layer,
               const std::vector<Layer>& table, std::vector<std::string>& faults) {
    static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    static const std::regex angled(R"(^\s*#\s*include\s*<(Q[A-Za-z]*)[/>])");
    const std::string relative = fs::relative(file, top).generic_string();
    const std::string name = layerName(layer);
    std::ifstream in(file);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        const std::string where = relative + ":" + std::to_string(number) + ": ";
        if (std::regex_search(line, m, quoted)) {
            const std::string header = m[1];
            const Layer* target = includedLayer(top, file, header, table);
            if (target == nullptr || target == &layer) {
                continue;
            }
            const std::string targetName = layerName(*target);
            if (std::find(layer.allowed.begin(), layer.allowed.end(), targetName) ==
                layer.allowed.end()) {
                faults.push_back(where + name + " includes " + header);
            }
        } else if (!layer.qt && std::regex_search(line, m, angled)) {
            faults.push_back(where + name + " includes Qt header " + std::string(m[1]) +
                             " outside the window code");
        }
    }
}

}  // namespace

std::vector<std::string> layerFaults(const fs::path& top, const std::vector<Layer>& table,
                                     const std::vector<std::string>& tops) {
    std::vector<std::string> faults;
    for (const Layer& layer : table) {
        if (!fs::is_directory(top / layer.folder)) {
            faults.push_back(layer.folder + ": folder missing");
        }
    }
    std::set<fs::path> files;
    for (const std::string& folder : tops) {
        if (!fs::is_directory(top / folder)) {
            faults.push_back(folder + ": folder missing");
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top / folder)) {
            if (entry.is_regular_file() && isSource(entry.path())) {
                files.insert(entry.path());
            }
        }
    }
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, top).generic_string();
        const Layer* layer = layerOfPath(relative, table);
        if (layer == nullptr) {
            faults.push_back(relative + ": in no layer");
            continue;
        }
        checkFile(top, file, *layer, table, faults);
    }
    return faults;
}

}  // namespace burnet::layers
