// SPDX-License-Identifier: GPL-3.0-or-later
// Every list of chips the user reads names the chips of the device table,
// in the program's texts (help, usage lines, the Info box, the logo), the man
// pages, the desktop entry, the package's description, the completion and
// the documents: a chip added to the table and left out of a list fails here,
// naming the list.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "chip/ChipNames.h"
#include "cli/CliTestSupport.h"
#include "sim/SimPort.h"
#include "ui/Commands.h"

namespace burnet::install::test {
namespace {

using cli::test::readBytes;
using cli::test::runProgram;
using cli::test::TempDir;

// A chip as the texts name it: "PIC16F84A", "PIC 16F84A", "16F84A".
const char* const kChip = R"((?:PIC ?)?1[0-9][CF][0-9]{2,4}[A-Z]?)";
// After a chip, a remark such as "(the default)" may stand.
const char* const kRemark = R"((?: \([^)]*\))?)";
// What stands between the chips of one list.
const char* const kBetween = R"((?:, and |, or |, | and | or |\||/| \xC2\xB7 | ))";

std::string shortName(std::string chip) {
    if (chip.rfind("PIC", 0) == 0) {
        chip.erase(0, 3);
    }
    if (!chip.empty() && chip[0] == ' ') {
        chip.erase(0, 1);
    }
    return chip;
}

std::set<std::string> tableChips() {
    std::set<std::string> chips;
    for (const DeviceEntry& row : servedDevices()) {
        chips.insert(chipShortName(row));
    }
    return chips;
}

// The lists of two or more chips in text (roff font changes and dashes
// read as plain text, a line break as a blank) that do not name the table's
// chips, each as it stands.
std::vector<std::string> laggingLists(std::string text) {
    text = std::regex_replace(text, std::regex(R"([ \t]*\r?\n[ \t]*)"), " ");
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    const std::string chipWithRemark = std::string("(") + kChip + ")" + kRemark;
    const std::regex list(chipWithRemark + "(?:" + kBetween + chipWithRemark + ")+");
    const std::regex chip(kChip);
    const std::set<std::string> wanted = tableChips();
    std::vector<std::string> lagging;
    for (std::sregex_iterator it(text.begin(), text.end(), list), end; it != end; ++it) {
        const std::string found = it->str();
        std::set<std::string> named;
        for (std::sregex_iterator c(found.begin(), found.end(), chip); c != end; ++c) {
            named.insert(shortName(c->str()));
        }
        if (named != wanted) {
            lagging.push_back(found);
        }
    }
    return lagging;
}

std::string wantedText() {
    return chipList(servedDevices(), ChipNameForm::Short, ", ");
}

void expectEveryListWhole(const std::string& where, const std::string& text) {
    ASSERT_FALSE(text.empty()) << where << " is empty";
    for (const std::string& list : laggingLists(text)) {
        ADD_FAILURE() << where << ": \"" << list
                      << "\" does not name the chips of the device table (" << wantedText() << ")";
    }
}

TEST(ChipLists, FinderTellsAListThatLagsFromOneThatIsWhole) {
    const std::string whole = chipList(servedDevices(), ChipNameForm::Part, " and ");
    EXPECT_TRUE(laggingLists("for " + whole + " chips").empty());
    EXPECT_TRUE(laggingLists("a 16F84's file is not opened as a 16F83").empty());
    EXPECT_TRUE(laggingLists("burnet-cli --device 16F83 --port lpt1 dump").empty());
    const std::vector<std::string> lagging = {
        "for PIC16C84, PIC16F84 and PIC16F83 chips",
        "[--chip 16C84|16F84|16F83]",
        "PIC 16C84 \xC2\xB7 16F84 \xC2\xB7 16F83 programmer",
        "CHIP 16C84, 16F84 (the default) or 16F83",
        "\\fB16C84\\fR, \\fB16F84\\fR or \\fB16F83\\fR",
        "verifies PIC16C84, PIC16F84 and\nPIC16F83 chips",
    };
    for (const std::string& text : lagging) {
        EXPECT_EQ(laggingLists(text).size(), 1u) << text;
    }
}

TEST(ChipLists, TheEmulatedChipsAreTheTablesChips) {
    EXPECT_EQ(sim::simChipList(", "), wantedText());
}

TEST(ChipLists, ProgramTextsNameTheTablesChips) {
    TempDir dir;
    expectEveryListWhole("the Info box", infoText());
    auto output = [&](const char* program, std::vector<std::string> args, bool err) {
        const cli::test::RunResult run = runProgram(program, args, dir.path());
        return err ? run.err : run.out;
    };
    expectEveryListWhole("burnet-cli --help", output(BURNET_CLI, {"--help"}, false));
    for (const char* command : {"read", "write", "verify", "erase", "dump", "config", "convert"}) {
        expectEveryListWhole(std::string("burnet-cli ") + command + " --help",
                             output(BURNET_CLI, {command, "--help"}, false));
    }
    expectEveryListWhole("burnet-cli's unknown device",
                         output(BURNET_CLI, {"--device", "16X99", "dump", "f.hex"}, true));
    expectEveryListWhole("burnet-cli's unknown emulated chip",
                         output(BURNET_CLI, {"--port", "sim,16X99", "dump"}, true));
    expectEveryListWhole("burnet-serial-sim --help", output(BURNET_SERIAL_SIM, {"--help"}, false));
    expectEveryListWhole("burnet-serial-sim's usage line",
                         output(BURNET_SERIAL_SIM, {"--bogus"}, true));
    expectEveryListWhole("burnet-firmware-rig's usage line",
                         output(BURNET_FIRMWARE_RIG, {"--bogus"}, true));
#ifdef BURNET_DESKTOP
    expectEveryListWhole("burnet --help", output(BURNET_DESKTOP, {"--help"}, false));
    expectEveryListWhole("the logo's subtitle", output(BURNET_MAKE_LOGO, {"--subtitle"}, false));
#endif
}

TEST(ChipLists, ShippedTextsNameTheTablesChips) {
    std::vector<std::string> files = {
        BURNET_SOURCE_DIR "/README.md",
        BURNET_SOURCE_DIR "/docs/README.Debian",
        BURNET_SOURCE_DIR "/docs/programmer-board.md",
        BURNET_SOURCE_DIR "/resources/bash-completion/burnet-cli",
        BURNET_BUILD_DIR "/docs/man/burnet-cli.1",
        BURNET_BUILD_DIR "/docs/man/burnet-serial-sim.1",
        BURNET_BUILD_DIR "/CPackConfig.cmake",
    };
#ifdef BURNET_DESKTOP
    files.push_back(BURNET_BUILD_DIR "/docs/man/burnet.1");
    files.push_back(BURNET_BUILD_DIR "/resources/burnet.desktop");
#endif
    for (const std::string& file : files) {
        expectEveryListWhole(file, readBytes(file));
    }
}

// A chip of the user's own chip file joins every list the programs print,
// with no rebuild: the desktop program's help as its device list.
TEST(ChipLists, AUserChipJoinsTheProgramsLists) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("config/burnet/chips"));
    cli::test::writeBytes(dir.file("config/burnet/chips/mine.toml"),
                          "[[chip]]\nname = \"PIC16F628A-X\"\nlike = \"PIC16F628A\"\n");
    const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", dir.file("config")}};
    const std::string added =
        chipList(servedDevices(), ChipNameForm::Part, ", ") + " and PIC16F628A-X chips";
    EXPECT_NE(runProgram(BURNET_CLI, {"--help"}, dir.path(), env).out.find(added),
              std::string::npos);
#ifdef BURNET_DESKTOP
    const cli::test::RunResult desktop = runProgram(BURNET_DESKTOP, {"--help"}, dir.path(), env);
    EXPECT_NE(desktop.out.find(added), std::string::npos) << desktop.out;
#endif
}

// A user's chip file that cannot be read leaves the lists as the shipped
// chips make them.
TEST(ChipLists, ABrokenUserFileLeavesTheShippedChipsInTheLists) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("config/burnet/chips"));
    cli::test::writeBytes(dir.file("config/burnet/chips/broken.toml"),
                          "[[chip]]\nname = \"PIC16F628A-X\"\nlike = \"PIC16F628A\"\n"
                          "family = \"PIC18F\"\n");
    const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", dir.file("config")}};
    std::vector<const char*> programs = {BURNET_CLI};
#ifdef BURNET_DESKTOP
    programs.push_back(BURNET_DESKTOP);
#endif
    for (const char* program : programs) {
        const cli::test::RunResult run = runProgram(program, {"--help"}, dir.path(), env);
        EXPECT_EQ(run.exit, 0) << program << ": " << run.err;
        expectEveryListWhole(std::string(program) + " --help", run.out);
        EXPECT_EQ(run.out.find("16F628A-X"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace burnet::install::test
