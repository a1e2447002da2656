// SPDX-License-Identifier: GPL-3.0-or-later
// The tree keeps its layers: no folder includes a header of a folder above
// it or beside it, and Qt stays in the window code.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "layers/IncludeLayers.h"
#include "support/TempDir.h"

namespace burnet::layers {
namespace {

namespace fs = std::filesystem;

std::string lines(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults) {
        all += f + "\n";
    }
    return all;
}

TEST(Layers, TheTreeIncludesOnlyDownwards) {
    const std::vector<std::string> faults =
        layerFaults(BURNET_SOURCE_DIR, layerTable(), layeredTops());
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

// Every name a row allows is a row, a row allows all that the rows it allows
// do, and following the allowed names never leads back to the row: the rows
// stack.
TEST(Layers, TheRowsStackWithoutLoops) {
    std::map<std::string, const Layer*> rows;
    for (const Layer& layer : layerTable()) {
        EXPECT_TRUE(rows.emplace(layerName(layer), &layer).second) << layer.folder;
    }
    for (const Layer& layer : layerTable()) {
        for (const std::string& name : layer.allowed) {
            ASSERT_TRUE(rows.count(name)) << layer.folder << " allows " << name;
            for (const std::string& below : rows[name]->allowed) {
                EXPECT_NE(std::find(layer.allowed.begin(), layer.allowed.end(), below),
                          layer.allowed.end())
                    << layer.folder << " allows " << name << " but not " << below;
            }
        }
    }
    std::function<bool(const Layer&, const std::string&, int)> reaches =
        [&](const Layer& from, const std::string& name, int depth) {
            if (depth > static_cast<int>(rows.size())) {
                return true;
            }
            for (const std::string& below : from.allowed) {
                if (below == name ||
                    (rows.count(below) && reaches(*rows[below], name, depth + 1))) {
                    return true;
                }
            }
            return false;
        };
    for (const Layer& layer : layerTable()) {
        EXPECT_FALSE(reaches(layer, layerName(layer), 0)) << layer.folder << " reaches itself";
    }
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A fixture tree with every row's folder and the headers the cases name.
void makeTree(const fs::path& top) {
    for (const Layer& layer : layerTable()) {
        fs::create_directories(top / layer.folder);
    }
    writeFile(top / "src/ui/Commands.h", "#pragma once\n");
    writeFile(top / "src/ui/window/MainWindow.h", "#pragma once\n#include <QMainWindow>\n");
    writeFile(top / "src/app/cli/CliRun.h", "#pragma once\n");
}

struct Planted {
    const char* file;
    const char* text;
    const char* fault;  // nullptr: the include is allowed
};

TEST(Layers, PlantedIncludesAreFoundAndAllowedOnesPass) {
    const Planted cases[] = {
        {"src/ui/Commands.cpp", "#include \"ui/Commands.h\"\n#include \"ui/window/MainWindow.h\"\n",
         "src/ui/Commands.cpp:2: ui includes ui/window/MainWindow.h"},
        {"src/ui/Commands.cpp", "#include \"ui/Commands.h\"\n\n#include <QWidget>\n",
         "src/ui/Commands.cpp:3: ui includes Qt header QWidget outside the window code"},
        {"src/app/programmer/Programmer.cpp", "#include \"app/cli/CliRun.h\"\n",
         "src/app/programmer/Programmer.cpp:1: app/programmer includes app/cli/CliRun.h"},
        // Named from the includer's own folder, the window is still above it.
        {"src/ui/Commands.cpp", "#include \"window/MainWindow.h\"\n",
         "src/ui/Commands.cpp:1: ui includes window/MainWindow.h"},
        {"src/chip/Sessions.cpp", "#include \"platform/Clock.h\"\n#include \"ui/Commands.h\"\n",
         "src/chip/Sessions.cpp:2: chip includes ui/Commands.h"},
        {"src/hwtest/HardwareAids.cpp", "#include \"files/HexReader.h\"\n",
         "src/hwtest/HardwareAids.cpp:1: hwtest includes files/HexReader.h"},
        {"firmware/core/ProgrammerCore.cpp", "#include \"sim/EmulatedChip.h\"\n",
         "firmware/core/ProgrammerCore.cpp:1: firmware/core includes sim/EmulatedChip.h"},
        {"sim/EmulatedChip.cpp", "#include \"sim/serial/EmulatedPins.h\"\n",
         "sim/EmulatedChip.cpp:1: sim includes sim/serial/EmulatedPins.h"},
        {"src/platform/Clock.cpp", "#include <QtCore/QTimer>\n",
         "src/platform/Clock.cpp:1: platform includes Qt header QtCore outside the window code"},
        {"src/app/cli/CliRun.cpp", "#include <QCoreApplication>\n",
         "src/app/cli/CliRun.cpp:1: app/cli includes Qt header QCoreApplication outside the "
         "window code"},
        {"src/gpio/GpioPins.cpp", "#include \"link/LineDriver.h\"\n",
         "src/gpio/GpioPins.cpp: in no layer"},
        {"src/ui/window/MainWindow.cpp",
         "#include \"ui/window/MainWindow.h\"\n#include <QWidget>\n#include \"ui/Commands.h\"\n",
         nullptr},
        {"src/ui/Commands.cpp", "#include \"ui/Commands.h\"\n#include \"LocalHelper.h\"\n",
         nullptr},
        {"sim/serial/EmulatedPins.h", "#include \"firmware/core/ProgrammerCore.h\"\n", nullptr},
        {"src/app/gui_main.cpp", "#include <QApplication>\n#include \"ui/window/MainWindow.h\"\n",
         nullptr},
        {"src/app/cli/main.cpp", "#include \"app/cli/CliRun.h\"\n#include \"app/version/V.h\"\n",
         nullptr},
    };
    for (const Planted& c : cases) {
        test::TempDir dir;
        makeTree(dir.path());
        writeFile(fs::path(dir.path()) / c.file, c.text);
        const std::vector<std::string> expected =
            c.fault ? std::vector<std::string>{c.fault} : std::vector<std::string>{};
        EXPECT_EQ(layerFaults(dir.path(), layerTable(), layeredTops()), expected) << c.file << ":\n"
                                                                                  << c.text;
    }
}

TEST(Layers, AMissingRowFolderIsAFault) {
    test::TempDir dir;
    makeTree(dir.path());
    fs::remove_all(fs::path(dir.path()) / "sim/serial");
    EXPECT_EQ(layerFaults(dir.path(), layerTable(), layeredTops()),
              std::vector<std::string>{"sim/serial: folder missing"});
}

}  // namespace
}  // namespace burnet::layers
