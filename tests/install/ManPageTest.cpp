// SPDX-License-Identifier: GPL-3.0-or-later
// The man pages against the programs' own --help: every option, command and
// exit code that one names, the other names too, so that an option added to
// a program without its man entry (or left in the man page after it went)
// fails here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "install/DocFacts.h"

namespace burnet::install::test {
namespace {

using cli::test::readBytes;
using cli::test::runProgram;
using cli::test::TempDir;

std::string helpOf(const std::string& program, std::vector<std::string> args) {
    TempDir dir;
    args.push_back("--help");
    const cli::test::RunResult run = runProgram(program, args, dir.path());
    EXPECT_EQ(run.exit, 0) << program << " --help: " << run.err;
    return run.out;
}

// --help of the program and of each of its commands, put together.
DocFacts helpFacts(const std::string& program) {
    DocFacts facts;
    addHelpText(helpOf(program, {}), facts);
    std::map<std::string, std::string> commands = facts.commands;
    for (auto& [name, usage] : commands) {
        const std::string help = helpOf(program, {name});
        DocFacts own;
        addHelpText(help, own);
        facts.options.insert(own.options.begin(), own.options.end());
        usage = commandUsage(help);
    }
    facts.commands = commands;
    return facts;
}

struct Program {
    const char* name;
    std::string path;
    std::string manSource;  // the man page with its version filled in
};

std::vector<Program> programs() {
    std::vector<Program> list = {
        {"burnet-cli", BURNET_CLI, BURNET_MAN_DIR "/burnet-cli.1"},
        {"burnet-serial-sim", BURNET_SERIAL_SIM, BURNET_MAN_DIR "/burnet-serial-sim.1"}};
#ifdef BURNET_DESKTOP
    list.push_back({"burnet", BURNET_DESKTOP, BURNET_MAN_DIR "/burnet.1"});
#endif
    return list;
}

class ManPage : public ::testing::TestWithParam<Program> {};

TEST_P(ManPage, NamesTheOptionsCommandsAndExitCodesOfTheHelp) {
    const Program& p = GetParam();
    const DocFacts help = helpFacts(p.path);
    const DocFacts man = manPageFacts(readBytes(p.manSource));
    ASSERT_FALSE(help.options.empty());
    ASSERT_FALSE(help.exitCodes.empty());

    for (const std::string& option : help.options) {
        EXPECT_TRUE(man.options.count(option))
            << option << " is in " << p.name << " --help but not under OPTIONS in " << p.manSource;
    }
    for (const std::string& option : man.options) {
        EXPECT_TRUE(help.options.count(option)) << option << " is under OPTIONS in " << p.manSource
                                                << " but not in " << p.name << " --help";
    }
    EXPECT_EQ(man.commands, help.commands)
        << "the COMMANDS of the man page and the usage lines of each command's --help";
    EXPECT_EQ(man.exitCodes, help.exitCodes) << "EXIT STATUS against the help's \"Exit status:\"";
}

TEST_P(ManPage, RendersWithoutWarnings) {
    const Program& p = GetParam();
    TempDir dir;
    const cli::test::RunResult run =
        runProgram(GROFF_PROGRAM, {"-man", "-ww", "-z", "-t", p.manSource}, dir.path());
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ManPage, ::testing::ValuesIn(programs()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
}  // namespace burnet::install::test
