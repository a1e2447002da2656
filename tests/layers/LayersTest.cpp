// The tree keeps its layers: no folder includes a header of a folder above it.

#include <gtest/gtest.h>

#include <fstream>

#include "layers/IncludeLayers.h"
#include "support/TempDir.h"

namespace burnet::layers {
namespace {

namespace fs = std::filesystem;

TEST(Layers, TheTreeIncludesOnlyDownwards) {
    const std::vector<std::string> faults = layerFaults(BURNET_SOURCE_DIR, layerTable());
    std::string all;
    for (const std::string& f : faults) {
        all += f + "\n";
    }
    EXPECT_TRUE(faults.empty()) << all;
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(Layers, APlantedUpwardIncludeIsFound) {
    const std::vector<Layer> table = {
        {"src/platform", "platform", {}, true},
        {"src/chip", "chip", {"platform"}, true},
        {"src/ui", "ui", {"platform", "chip"}, false},
        {"src/ui/window", "window", {"platform", "chip", "ui"}, false},
    };
    test::TempDir dir;
    const fs::path top = dir.path();
    writeFile(top / "src/platform/PortIo.h", "#pragma once\n#include <cstdint>\n");
    writeFile(top / "src/chip/Sessions.cpp",
              "#include \"chip/Sessions.h\"\n#include \"platform/PortIo.h\"\n"
              "#include \"LocalHeader.h\"\n\n#include \"ui/Commands.h\"\n");
    writeFile(top / "src/ui/Commands.cpp", "#include \"chip/Sessions.h\"\n#include <QWidget>\n");
    writeFile(top / "src/ui/window/Main.cpp", "#include <QWidget>\n#include \"ui/Commands.h\"\n");
    writeFile(top / "src/platform/Clock.cpp", "#include <QtCore/QTimer>\n");

    const std::vector<std::string> faults = layerFaults(top, table);
    EXPECT_EQ(faults, (std::vector<std::string>{
                          "src/platform/Clock.cpp:1: platform (core) includes Qt header QtCore",
                          "src/chip/Sessions.cpp:5: chip includes ui/Commands.h",
                      }));
}

}  // namespace
}  // namespace burnet::layers
