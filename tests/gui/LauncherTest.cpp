// SPDX-License-Identifier: GPL-3.0-or-later
// tools/run-burnet: which port mapping the desktop program is started with.
// A stand-in program in a build folder of the test's own prints the mapping
// it was given.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace burnet::test {
namespace {

// Runs the launcher on build with exactly the environment given; returns
// what the stand-in program printed.
std::string launch(const std::string& build, const std::vector<std::string>& environment) {
    const std::string script = std::string(BURNET_SOURCE_DIR) + "/tools/run-burnet";
    std::vector<char*> argv = {const_cast<char*>(script.c_str()), const_cast<char*>(build.c_str()),
                               nullptr};
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        return "no pipe";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, script.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string printed;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        printed.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (spawned != 0) {
        return "not started";
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return printed;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(build.ok());
        std::filesystem::create_directories(build.file("src/app"));
        const std::string program = build.file("src/app/burnet");
        writeBytes(program, "#!/bin/sh\necho \"LPT278=[$BURNET_LPT_278]\"\n");
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    }

    // The environment of a shell with many variables, the mapping (if any)
    // among the first.
    static std::vector<std::string> environmentWith(const std::string& mapping) {
        std::vector<std::string> environment = {"PATH=" + std::string(std::getenv("PATH"))};
        if (!mapping.empty()) {
            environment.push_back(mapping);
        }
        for (int i = 0; i < 4000; ++i) {
            environment.push_back("BURNET_TEST_FILLER_" + std::to_string(i) + "=" +
                                  std::string(100, 'x'));
        }
        return environment;
    }

    TempDir build;
};

TEST_F(LauncherTest, KeepsTheMappingThePersonSetAndOtherwiseUsesTheEmulatedChip) {
    const struct {
        std::string mapping;
        std::string printed;
    } rows[] = {
        {"", "LPT278=[sim:" + build.path() + "/chip.sim]\n"},
        {"BURNET_LPT_278=/dev/parport0", "LPT278=[/dev/parport0]\n"},
        {"BURNET_LPT_378=/dev/parport1", "LPT278=[]\n"},
        {"BURNET_COM3=/dev/ttyUSB0", "LPT278=[]\n"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(launch(build.path(), environmentWith(r.mapping)), r.printed) << r.mapping;
    }
}

}  // namespace
}  // namespace burnet::test
