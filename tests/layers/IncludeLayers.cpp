#include "layers/IncludeLayers.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace burnet::layers {

namespace fs = std::filesystem;

const std::vector<Layer>& layerTable() {
    static const std::vector<Layer> table = {
        {"src/platform", "platform", {}, true},
        {"src/link", "link", {"platform"}, true},
        {"src/chip", "chip", {"platform", "link"}, true},
        {"src/files", "files", {"platform", "link", "chip"}, true},
        {"src/hwtest", "hwtest", {"platform", "link", "chip", "files"}, true},
        // The firmware's protocol core runs on the board too: it includes nothing of ours.
        {"firmware", "firmware", {}, true},
        {"sim", "sim", {"platform", "link", "chip", "firmware"}, false},
        {"firmware/rig", "rig", {"platform", "link", "chip", "sim", "firmware"}, false},
        {"src/hexview", "hexview", {"platform", "link", "chip", "files"}, false},
        {"src/ui", "ui", {"platform", "link", "chip", "files", "hwtest", "hexview"}, false},
        {"src/app",
         "app",
         {"platform", "link", "chip", "files", "hwtest", "hexview", "ui", "sim"},
         false},
    };
    return table;
}

namespace {

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".in";
}

// The layer a file belongs to: the longest folder of the table above it.
const Layer* layerOf(const std::string& relative, const std::vector<Layer>& table) {
    const Layer* best = nullptr;
    for (const Layer& layer : table) {
        const std::string prefix = layer.folder + "/";
        if (relative.rfind(prefix, 0) == 0 &&
            (best == nullptr || layer.folder.size() > best->folder.size())) {
            best = &layer;
        }
    }
    return best;
}

}  // namespace

std::vector<std::string> layerFaults(const fs::path& top, const std::vector<Layer>& table) {
    static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    static const std::regex angled(R"(^\s*#\s*include\s*<(Q[A-Za-z]*)[/>])");
    std::vector<std::string> faults;
    std::vector<std::string> known;
    for (const Layer& layer : table) {
        known.push_back(layer.name);
    }
    for (const Layer& root : table) {
        const fs::path folder = top / root.folder;
        if (!fs::is_directory(folder)) {
            faults.push_back(root.folder + ": folder missing");
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            const std::string relative = fs::relative(entry.path(), top).generic_string();
            const Layer* layer = layerOf(relative, table);
            if (layer != &root) {
                continue;  // a sub-folder with its own row is checked there
            }
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::smatch m;
                const std::string where = relative + ":" + std::to_string(number) + ": ";
                if (std::regex_search(line, m, quoted)) {
                    const std::string header = m[1];
                    const auto slash = header.find('/');
                    if (slash == std::string::npos) {
                        continue;
                    }
                    const std::string target = header.substr(0, slash);
                    if (std::find(known.begin(), known.end(), target) == known.end() ||
                        target == layer->name) {
                        continue;
                    }
                    if (std::find(layer->allowed.begin(), layer->allowed.end(), target) ==
                        layer->allowed.end()) {
                        faults.push_back(where + layer->name + " includes " + header);
                    }
                } else if (layer->core && std::regex_search(line, m, angled)) {
                    faults.push_back(where + layer->name + " (core) includes Qt header " +
                                     std::string(m[1]));
                }
            }
        }
    }
    return faults;
}

}  // namespace burnet::layers
