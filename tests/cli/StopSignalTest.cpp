// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli asked to stop (Ctrl-C, kill, a hang-up, Ctrl-\) in the middle
// of a write: the chip's work ends cleanly, the status is 128 + the signal's
// number, the chip's file is whole, nothing is left beside it, and the port
// is there for the next run, the serial programmer's too.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "MadeHex.h"
#include "ServedProgram.h"

namespace burnet::cli::test {
namespace {

struct StopCase {
    int number;
    const char* name;
};
constexpr StopCase kStops[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

// Waits until the program has said text on its error stream; false when it
// ended or a minute went by first.
bool waitForText(const StartedProgram& p, const std::string& text) {
    for (int i = 0; i < 600; ++i) {
        if (readBytes(p.errPath).find(text) != std::string::npos) {
            return true;
        }
        ::usleep(100000);
    }
    return false;
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".std", 0) != 0) {  // the test's own captures
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StopSignal, AWriteOnTheEmulatedAdapterEndsCleanly) {
    TempDir dir;
    writeBytes(dir.file("new.hex"), wholeProgram(0x0101, 0x3FF1));
    std::vector<StartedProgram> started;
    for (const StopCase& stop : kStops) {
        started.push_back(startProgram(
            BURNET_CLI,
            {"--real-time", "--port", std::string("sim:") + stop.name, "--yes", "write", "new.hex"},
            dir.path()));
    }
    for (size_t i = 0; i < started.size(); ++i) {
        ASSERT_TRUE(waitForText(started[i], "Writing Buffer into Code Mem"));
        ::kill(started[i].pid, kStops[i].number);
    }
    std::vector<std::string> expected = {"new.hex"};
    for (size_t i = 0; i < started.size(); ++i) {
        const StopCase& stop = kStops[i];
        SCOPED_TRACE(stop.name);
        const RunResult run = finishProgram(started[i]);
        EXPECT_EQ(run.exit, 128 + stop.number) << run.err;
        EXPECT_NE(run.err.find(std::string("burnet-cli: stopped by ") + stop.name),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("Burnet Error"), std::string::npos) << run.err;
        // The chip's file holds what the chip held when it stopped, whole,
        // and the next run takes it at once.
        const RunResult next =
            runCliProgram({"--port", std::string("sim:") + stop.name, "dump"}, dir.path());
        EXPECT_EQ(next.exit, 0) << next.err;
        expected.push_back(stop.name);
        expected.push_back(std::string(stop.name) + ".lock");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(dir.path()), expected);
}

TEST(StopSignal, AWriteThroughTheSerialProgrammerLeavesThePortUsable) {
    TempDir dir;
    writeBytes(dir.file("new.hex"), wholeProgram(0x0101, 0x3FF1));
    std::vector<std::unique_ptr<ServedProgram>> programmers;
    std::vector<StartedProgram> started;
    for (size_t i = 0; i < std::size(kStops); ++i) {
        programmers.push_back(std::make_unique<ServedProgram>(
            BURNET_SERIAL_SIM, dir.path(), std::vector<std::string>{"--fast", "--chip", "16F83"}));
        ASSERT_FALSE(programmers.back()->slavePath().empty());
        started.push_back(startProgram(BURNET_CLI,
                                       {"--port", programmers.back()->slavePath(), "--device",
                                        "16F83", "--yes", "write", "new.hex"},
                                       dir.path()));
    }
    for (size_t i = 0; i < started.size(); ++i) {
        ASSERT_TRUE(waitForText(started[i], "Writing Buffer into Code Mem"));
        ::kill(started[i].pid, kStops[i].number);
    }
    for (size_t i = 0; i < started.size(); ++i) {
        const StopCase& stop = kStops[i];
        SCOPED_TRACE(stop.name);
        const RunResult run = finishProgram(started[i]);
        EXPECT_EQ(run.exit, 128 + stop.number) << run.err;
        const std::string& tty = programmers[i]->slavePath();
        // Neither the terminal's exclusive mode nor a lock outlives the program.
        const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << tty;
        int exclusive = 0;
        EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
        const RunResult next = runCliProgram(
            {"--port", tty, "--device", "16F83", "--no-code", "read", "x.hex"}, dir.path());
        EXPECT_EQ(next.exit, 0) << next.err;
    }
}

TEST(StopSignal, ASignalIgnoredAtTheStartStaysIgnored) {
    TempDir dir;
    writeBytes(dir.file("new.hex"), wholeProgram(0x0101, 0x3FF1));
    // As nohup starts it: hang-ups ignored.
    const StartedProgram started =
        startProgram("/bin/sh",
                     {"-c", "trap '' HUP; exec \"$0\" \"$@\"", BURNET_CLI, "--real-time", "--port",
                      "sim:c.bin", "--yes", "--no-code", "write", "new.hex"},
                     dir.path());
    ASSERT_TRUE(waitForText(started, "Writing data to"));
    ::kill(started.pid, SIGHUP);
    const RunResult run = finishProgram(started);
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(
        runCliProgram({"--port", "sim:c.bin", "--no-code", "verify", "new.hex"}, dir.path()).exit,
        0);
}

}  // namespace
}  // namespace burnet::cli::test
