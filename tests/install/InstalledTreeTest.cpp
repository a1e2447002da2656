// SPDX-License-Identifier: GPL-3.0-or-later
// What `cmake --install` lays down, installed into a folder of the test's
// own: the programs, the desktop entry and its icon, the man pages, the
// completion, the chip files and the documents; and the programs' --version, which both take
// from the project's one version number and answer without a display.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chip/ChipNames.h"
#include "cli/CliTestSupport.h"
#include "install/DocFacts.h"

namespace burnet::install::test {
namespace {

namespace fs = std::filesystem;
using cli::test::readBytes;
using cli::test::runProgram;
using cli::test::TempDir;

class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        prefix_ = dir_.file("prefix");
        const cli::test::RunResult run = runProgram(
            CMAKE_PROGRAM, {"--install", BURNET_BUILD_DIR, "--prefix", prefix_}, dir_.path());
        ASSERT_EQ(run.exit, 0) << run.out << run.err;
    }
    TempDir dir_;
    std::string prefix_;
};

TEST_F(InstalledTree, HoldsEveryPartWhereTheSystemLooksForIt) {
    std::vector<std::string> parts = {
        "bin/burnet-cli",
        "bin/burnet-serial-sim",
        "share/man/man1/burnet-cli.1.gz",
        "share/man/man1/burnet-serial-sim.1.gz",
        "share/bash-completion/completions/burnet-cli",
        "share/doc/burnet/README.md",
        "share/doc/burnet/README.Debian",
        "share/doc/burnet/programmer-board.md",
        "share/doc/burnet/board/schematic.svg",
        "share/doc/burnet/board/layout.svg",
        "share/doc/burnet/board/wiring/icsp-40.svg",
        "share/doc/burnet/board/parts.md",
        "share/doc/burnet/board/schematic.pdf",
        "share/doc/burnet/board/programmer-board.kicad_pcb",
        "share/doc/burnet/board/fab/programmer-board-F_Cu.gbr",
        "share/doc/burnet/board/fab/programmer-board-B_Cu.gbr",
        "share/doc/burnet/board/fab/programmer-board-F_Mask.gbr",
        "share/doc/burnet/board/fab/programmer-board-B_Mask.gbr",
        "share/doc/burnet/board/fab/programmer-board-F_SilkS.gbr",
        "share/doc/burnet/board/fab/programmer-board-Edge_Cuts.gbr",
        "share/doc/burnet/board/fab/programmer-board.drl",
        "share/doc/burnet/board/fab/bom.csv",
        "share/doc/burnet/board/fab/placement.csv",
        "share/burnet/firmware/burnet-programmer.hex",
        "share/burnet/chips/midrange.toml",
    };
#ifdef BURNET_DESKTOP
    for (const char* part :
         {"bin/burnet", "share/man/man1/burnet.1.gz", "share/applications/burnet.desktop",
          "share/icons/hicolor/48x48/apps/burnet.png",
          "share/icons/hicolor/256x256/apps/burnet.png"}) {
        parts.push_back(part);
    }
#endif
    for (const std::string& part : parts) {
        EXPECT_TRUE(fs::is_regular_file(prefix_ + "/" + part)) << part;
    }
    for (const char* program : {"bin/burnet-cli", "bin/burnet-serial-sim"}) {
        const fs::perms perms = fs::status(prefix_ + "/" + program).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
}

#ifdef BURNET_DESKTOP
// The entry starts the installed program with its settings in the user's
// configuration folder, under an icon the tree holds, in the menu's
// Development and Electronics categories.
TEST_F(InstalledTree, DesktopEntryStartsTheInstalledProgramUnderItsIcon) {
    const std::string entry = readBytes(prefix_ + "/share/applications/burnet.desktop");
    std::map<std::string, std::string> keys;
    for (const std::string& line : lines(entry)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    EXPECT_EQ(keys["Exec"], "burnet --user-settings");
    EXPECT_TRUE(fs::is_regular_file(prefix_ + "/bin/" + keys["Exec"].substr(0, 6)));
    EXPECT_TRUE(fs::is_regular_file(prefix_ + "/share/icons/hicolor/256x256/apps/" + keys["Icon"] +
                                    ".png"));
    EXPECT_EQ(keys["Categories"], "Development;Electronics;");

    const cli::test::RunResult run = runProgram(
        DESKTOP_FILE_VALIDATE, {prefix_ + "/share/applications/burnet.desktop"}, dir_.path());
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.out + run.err, "") << "desktop-file-validate has something to say";
}
#endif

// Run with no display of any kind, so a program that needed one would fail.
TEST_F(InstalledTree, ProgramsPrintTheProjectVersionWithoutADisplay) {
    std::vector<std::string> programs = {"burnet-cli"};
#ifdef BURNET_DESKTOP
    programs.push_back("burnet");
#endif
    for (const std::string& program : programs) {
        const cli::test::RunResult run =
            runProgram("/usr/bin/env",
                       {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                        prefix_ + "/bin/" + program, "--version"},
                       dir_.path());
        EXPECT_EQ(run.exit, 0) << program << ": " << run.err;
        EXPECT_EQ(run.out, program + " " + BURNET_VERSION + "\n");
        EXPECT_EQ(run.err, "") << program;
    }
}

// The installed programs read the installed chip files, not the source
// tree's: every chip of the list comes from share/burnet/chips.
TEST_F(InstalledTree, TheInstalledProgramServesTheInstalledChips) {
    const cli::test::RunResult run = runProgram(prefix_ + "/bin/burnet-cli", {"chips"}, dir_.path(),
                                                {{"XDG_CONFIG_HOME", dir_.file("no-config")}});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string folder = fs::canonical(prefix_).string() + "/share/burnet/chips/";
    const std::vector<std::string> rows = lines(run.out);
    ASSERT_EQ(rows.size(), servedDevices().size() + 1) << run.out;
    for (size_t i = 1; i < rows.size(); ++i) {
        const size_t at = rows[i].find(folder);
        ASSERT_NE(at, std::string::npos) << rows[i];
        const std::string file = rows[i].substr(at + folder.size());
        EXPECT_TRUE(file == "midrange.toml" || file == "pic12f6xx.toml" || file == "rows.toml" ||
                    file == "rows_enhanced.toml")
            << rows[i];
    }
}

}  // namespace
}  // namespace burnet::install::test
