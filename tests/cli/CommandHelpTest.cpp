// SPDX-License-Identifier: GPL-3.0-or-later
// A command's --help shows, besides the command's own options, every option
// the tool's --help lists, since each of them may follow the command; and
// --version answers before any command is asked for.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "install/DocFacts.h"

namespace burnet::cli::test {
namespace {

using install::test::addHelpText;
using install::test::DocFacts;

TEST(CommandHelp, ListsTheOptionsEveryCommandTakes) {
    TempDir dir;
    const RunResult top = runCliProgram({"--help"}, dir.path());
    ASSERT_EQ(top.exit, 0);
    DocFacts global;
    addHelpText(top.out, global);
    ASSERT_GT(global.commands.size(), 5u);
    ASSERT_TRUE(global.options.count("--port"));
    for (const auto& [command, usage] : global.commands) {
        const RunResult run = runCliProgram({command, "--help"}, dir.path());
        EXPECT_EQ(run.exit, 0) << command;
        const size_t shared = run.out.find("\nOptions of every command:\n");
        ASSERT_NE(shared, std::string::npos) << run.out;
        DocFacts own;
        addHelpText(run.out.substr(shared), own);
        for (const std::string& option : global.options) {
            if (option != "-h" && option != "--help") {
                EXPECT_TRUE(own.options.count(option)) << command << " --help lacks " << option;
            }
        }
    }
}

// The lines under "Examples:" of a help text.
std::vector<std::string> examplesOf(const std::string& help) {
    std::vector<std::string> examples;
    const size_t at = help.find("\nExamples:\n");
    if (at == std::string::npos) {
        return examples;
    }
    std::istringstream lines(help.substr(at + 11));
    std::string line;
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        examples.push_back(line);
    }
    return examples;
}

TEST(CommandHelp, EachCommandShowsExamplesOfItsOwn) {
    TempDir dir;
    const RunResult top = runCliProgram({"--help"}, dir.path());
    DocFacts global;
    addHelpText(top.out, global);
    ASSERT_FALSE(examplesOf(top.out).empty());
    for (const auto& [command, usage] : global.commands) {
        const RunResult run = runCliProgram({command, "--help"}, dir.path());
        const std::vector<std::string> examples = examplesOf(run.out);
        EXPECT_FALSE(examples.empty()) << command << " --help shows no example";
        for (const std::string& example : examples) {
            EXPECT_NE((example + " ").find(" " + command + " "), std::string::npos)
                << command << " --help shows an example of another command: " << example;
        }
        EXPECT_NE(run.out.find("Exit status: 0 done"), std::string::npos) << command;
    }
    const std::string write = runCliProgram({"write", "--help"}, dir.path()).out;
    EXPECT_NE(write.find("write --fast prog.hex"), std::string::npos) << write;
}

TEST(CommandHelp, VersionNeedsNoCommand) {
    TempDir dir;
    for (const auto& args : {std::vector<std::string>{"--version"},
                             std::vector<std::string>{"--port", "sim:x.bin", "--version"}}) {
        const RunResult run = runCliProgram(args, dir.path());
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(run.out, std::string("burnet-cli ") + BURNET_VERSION + "\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(fileExists(dir.file("x.bin")));
}

}  // namespace
}  // namespace burnet::cli::test
