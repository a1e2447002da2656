// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command-line tests share: a folder of their own, files in and out
// of it, the tool run as a program with its exit status and both output
// streams, and gpasm turning a fixture into a HEX file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/HexContents.h"
#include "support/TempDir.h"

extern char** environ;

namespace burnet::cli::test {

using burnet::test::HexContents;
using burnet::test::hexContents;
using burnet::test::readBytes;
using burnet::test::TempDir;
using burnet::test::writeBytes;

inline bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

struct RunResult {
    int exit = -1;
    std::string out;
    std::string err;

    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < err.size()) {
            size_t end = err.find('\n', start);
            if (end == std::string::npos) {
                end = err.size();
            }
            lines.push_back(err.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
};

// A program started and not yet waited for.
struct StartedProgram {
    pid_t pid = -1;
    std::string outPath;
    std::string errPath;
};

// Starts program with args in dir, standard input from input (/dev/null
// unless given), the environment without any BURNET_ variable but with the
// given ones (which take the place of any of the same name).
inline StartedProgram startProgram(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& dir,
                                   const std::map<std::string, std::string>& env = {},
                                   const std::string& input = "/dev/null") {
    static int runs = 0;
    StartedProgram started;
    const std::string tag = std::to_string(++runs);
    started.outPath = dir + "/.stdout" + tag;
    started.errPath = dir + "/.stderr" + tag;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (entry.rfind("BURNET_", 0) != 0 && env.count(name) == 0) {
            envText.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        envText.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, started.outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, started.errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        started.pid = pid;
    }
    return started;
}

// Waits for the program and takes its exit status and output.
inline RunResult finishProgram(const StartedProgram& started) {
    RunResult result;
    if (started.pid == -1) {
        return result;
    }
    int status = 0;
    while (waitpid(started.pid, &status, 0) < 0) {
    }
    result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readBytes(started.outPath);
    result.err = readBytes(started.errPath);
    std::filesystem::remove(started.outPath);
    std::filesystem::remove(started.errPath);
    return result;
}

inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir,
                            const std::map<std::string, std::string>& env = {}) {
    return finishProgram(startProgram(program, args, dir, env));
}

inline RunResult runCliProgram(const std::vector<std::string>& args, const std::string& dir,
                               const std::map<std::string, std::string>& env = {}) {
    return runProgram(BURNET_CLI, args, dir, env);
}

inline bool haveGpasm() {
    return std::system("command -v gpasm >/dev/null 2>&1") == 0;
}

// Assembles fixtures/<name>.asm into dir/<name>.hex (INHX8M); false when gpasm fails.
inline bool assemble(const std::string& name, const std::string& dir) {
    const std::string command = "cd '" + dir + "' && gpasm -q -a inhx8m -o " + name + ".hex '" +
                                BURNET_CLI_FIXTURES + "/" + name + ".asm'";
    return std::system(command.c_str()) == 0;
}

}  // namespace burnet::cli::test
