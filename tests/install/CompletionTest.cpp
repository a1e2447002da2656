// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion of burnet-cli, run in bash as completion runs it:
// COMP_LINE and COMP_POINT set, the function called, COMPREPLY read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "install/DocFacts.h"

namespace burnet::install::test {
namespace {

using cli::test::runProgram;
using cli::test::TempDir;
using cli::test::writeBytes;

// What the completion offers for line, the cursor at its end, in folder dir.
std::set<std::string> complete(const std::string& line, const std::string& dir) {
    const std::string script =
        "source \"$1\"; COMP_LINE=$2; COMP_POINT=${#2}; _burnet_cli; "
        "[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"";
    const cli::test::RunResult run =
        runProgram("/bin/bash", {"-c", script, "bash", BURNET_COMPLETION, line}, dir);
    EXPECT_EQ(run.exit, 0) << line << ": " << run.err;
    EXPECT_EQ(run.err, "") << line;
    const std::vector<std::string> offered = lines(run.out);
    return {offered.begin(), offered.end()};
}

std::string helpOf(const std::vector<std::string>& args, const std::string& dir) {
    return runProgram(BURNET_CLI, args, dir).out;
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        writeBytes(dir_.file("prog.hex"), ":00000001FF\n");
        writeBytes(dir_.file("program.bin"), "");
        std::filesystem::create_directory(dir_.file("parts"));
        writeBytes(dir_.file("parts/chip.bin"), "");
    }
    TempDir dir_;
};

struct Case {
    const char* line;
    std::set<std::string> offered;
};

TEST_F(Completion, OffersWhatEachPlaceOfTheLineTakes) {
    const std::vector<Case> cases = {
        // Commands, before and after options with values.
        {"burnet-cli ve", {"verify"}},
        {"burnet-cli --port lpt1 --device 16F83 w", {"write", "wiring"}},
        {"burnet-cli --yes e", {"erase"}},
        // Options, also after the command; config has two of its own.
        {"burnet-cli --no-", {"--no-code", "--no-data", "--no-erase"}},
        {"burnet-cli write prog.hex --q", {"--quiet"}},
        {"burnet-cli config --s", {"--set"}},
        {"burnet-cli read --s", {}},
        {"burnet-cli write --f", {"--fast", "--force", "--format"}},
        {"burnet-cli verify --fa", {}},
        // Devices, after a space or an equals sign.
        {"burnet-cli --device 16F",
         {"16F84",   "16F83",   "16F84A",  "16F627A", "16F628A", "16F648A", "16F630", "16F676",
          "16F684",  "16F688",  "16F690",  "16F818",  "16F819",  "16F87",   "16F88",  "16F873A",
          "16F874A", "16F876A", "16F877A", "16F882",  "16F883",  "16F884",  "16F886", "16F887",
          "16F1823", "16F1825", "16F1826", "16F1827", "16F1847"}},
        {"burnet-cli --device 12F", {"12F629", "12F675", "12F683", "12F1822", "12F1840"}},
        {"burnet-cli --device=16C", {"16C84"}},
        // Ports: names, addresses, the emulated chip and its file and chip.
        {"burnet-cli --port lpt", {"lpt1", "lpt2", "lpt3"}},
        {"burnet-cli --port 0x", {"0x378", "0x278", "0x3BC"}},
        {"burnet-cli --port co", {"com3"}},
        {"burnet-cli --port si", {"sim", "sim:"}},
        {"burnet-cli --port sim:pro", {"prog.hex", "program.bin"}},
        {"burnet-cli --port sim:parts/c", {"parts/chip.bin"}},
        {"burnet-cli --port sim:chip.bin,16F8",
         {"chip.bin,16F84", "chip.bin,16F83", "chip.bin,16F84A", "chip.bin,16F818",
          "chip.bin,16F819", "chip.bin,16F87", "chip.bin,16F88", "chip.bin,16F873A",
          "chip.bin,16F874A", "chip.bin,16F876A", "chip.bin,16F877A", "chip.bin,16F882",
          "chip.bin,16F883", "chip.bin,16F884", "chip.bin,16F886", "chip.bin,16F887"}},
        {"burnet-cli --port=lpt2", {"lpt2"}},
        // Files: for the commands that take them and the options that name one.
        {"burnet-cli --yes write pro", {"prog.hex", "program.bin"}},
        {"burnet-cli convert prog.hex par", {"parts"}},
        {"burnet-cli --wiring pa", {"parts"}},
        {"burnet-cli --trace prog", {"prog.hex", "program.bin"}},
        {"burnet-cli erase pro", {}},
        {"burnet-cli ports pro", {}},
        // Values of --format and --set, the fuses one after another.
        {"burnet-cli read --format r", {"raw-image"}},
        {"burnet-cli config --set osc=", {"LP", "XT", "HS", "RC"}},
        {"burnet-cli config --set osc=XT,cp", {"XT,cp=on", "XT,cp=off"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(complete(c.line, dir_.path()), c.offered) << c.line;
    }
}

// A user's chip of two configuration words: --set offers its flags too,
// the second word's among them, each once.
TEST_F(Completion, SetOffersTheFlagsOfTheUsersOwnChips) {
    TempDir config;
    ASSERT_TRUE(config.ok());
    std::filesystem::create_directories(config.file("burnet/chips"));
    std::filesystem::copy_file(std::string(BURNET_SUPPORT_FIXTURES) + "/chips/two-words.toml",
                               config.file("burnet/chips/two-words.toml"));
    const std::string script =
        "XDG_CONFIG_HOME=$3; source \"$1\"; COMP_LINE=$2; COMP_POINT=${#2}; _burnet_cli; "
        "[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"";
    const cli::test::RunResult run = runProgram(
        "/bin/bash",
        {"-c", script, "bash", BURNET_COMPLETION, "burnet-cli config --set osc=XT,", config.path()},
        dir_.path());
    const std::vector<std::string> offered = lines(run.out);
    const std::set<std::string> set(offered.begin(), offered.end());
    EXPECT_EQ(set.size(), offered.size());
    for (const char* wanted : {"XT,ieso=on", "XT,fcmen=off", "XT,lvp=on", "XT,cp=off"}) {
        EXPECT_EQ(set.count(wanted), 1u) << wanted << "\n" << run.out;
    }
}

// Whatever burnet-cli's help lists, the completion offers: each command, each
// option (a command's own after that command) and each device --device names.
TEST_F(Completion, KnowsEveryCommandOptionAndDeviceTheHelpNames) {
    const std::string help = helpOf({"--help"}, dir_.path());
    DocFacts global;
    addHelpText(help, global);
    ASSERT_FALSE(global.commands.empty());

    const std::set<std::string> commands = complete("burnet-cli ", dir_.path());
    const std::set<std::string> options = complete("burnet-cli -", dir_.path());
    for (const auto& [command, usage] : global.commands) {
        EXPECT_TRUE(commands.count(command)) << command;
        DocFacts own;
        addHelpText(helpOf({command, "--help"}, dir_.path()), own);
        const std::set<std::string> offered = complete("burnet-cli " + command + " -", dir_.path());
        for (const std::string& option : own.options) {
            EXPECT_TRUE(offered.count(option)) << command << " " << option;
        }
    }
    for (const std::string& option : global.options) {
        EXPECT_TRUE(options.count(option)) << option;
    }

    static const std::regex deviceLine(R"(--device\s+\S+\s+(.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(help, m, deviceLine));
    const std::string text = m[1];
    static const std::regex device(R"(\b1\d[A-Z]\d+[A-Z]?\b)");
    const std::set<std::string> devices = complete("burnet-cli --device ", dir_.path());
    int named = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), device), end; it != end; ++it) {
        EXPECT_TRUE(devices.count(it->str())) << it->str();
        ++named;
    }
    EXPECT_GT(named, 0) << "--device lists no chip in: " << text;
}

}  // namespace
}  // namespace burnet::install::test
