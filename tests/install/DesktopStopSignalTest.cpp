// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program on Qt's offscreen platform over the emulated chip,
// stopped by a signal: it ends with 128 + the signal's number, the chip file
// as it was and its lock let go; a signal it was started with ignored
// (nohup) stays ignored; a user's chip file it cannot read leaves it serving.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliTestSupport.h"
#include "sim/ChipFile.h"
#include "sim/EmulatedChip.h"
#include "support/TempDir.h"

#ifdef BURNET_DESKTOP
namespace burnet {
namespace {

// Starts burnet in dir with the printer port at 0x278 on dir/chip.sim; the
// signals in ignored are ignored from its start. Its messages go to
// errPath, or nowhere.
pid_t startDesktop(const std::string& dir, const std::vector<int>& ignored,
                   const std::string& errPath = "/dev/null") {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    if (::chdir(dir.c_str()) != 0) {
        ::_exit(127);
    }
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    const int messages = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(messages, 2);
    for (const char* name : {"BURNET_LPT_378", "BURNET_LPT_3BC", "DISPLAY", "WAYLAND_DISPLAY"}) {
        ::unsetenv(name);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("BURNET_LPT_278", "sim:chip.sim", 1);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    for (const int number : ignored) {
        ::signal(number, SIG_IGN);
    }
    ::execl(BURNET_DESKTOP, BURNET_DESKTOP, static_cast<char*>(nullptr));
    ::_exit(127);
}

// Whether the lock at path names process pid as its holder (read only: a
// lock taken to look would keep the program from its chip file).
bool namesHolder(const std::string& path, pid_t pid) {
    return cli::test::readBytes(path).find("(process " + std::to_string(pid) + ")") !=
           std::string::npos;
}

// Whether the lock at path can be taken now.
bool lockFree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == -1) {
        return false;
    }
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

TEST(DesktopStopSignal, EndsWith128PlusTheSignalAndLetsTheChipFileGo) {
    struct Case {
        std::vector<int> ignored;  // from the start
        std::vector<int> sent;     // in this order
        int status;
    };
    const Case cases[] = {
        {{}, {SIGTERM}, 128 + SIGTERM},
        {{}, {SIGINT}, 128 + SIGINT},
        // Under nohup the hang-up does nothing; SIGTERM still stops it.
        {{SIGHUP}, {SIGHUP, SIGTERM}, 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        cli::test::TempDir dir;
        sim::EmulatedChip chip(sim::ChipKind::PIC16C84);
        for (uint32_t w = 0; w < 1024; ++w) {
            chip.setProgramWord(w, (w * 7) & 0x3FFF);
        }
        const std::string file = dir.file("chip.sim");
        const std::string bytes = sim::encodeChipFile(chip);
        cli::test::writeBytes(file, bytes);

        const pid_t pid = startDesktop(dir.path(), c.ignored);
        ASSERT_GT(pid, 0);
        // The port is opened after the signals are caught: once the lock
        // names the program, a signal finds it ready.
        int status = 0;
        bool ended = false;
        for (int round = 0; round < 6000 && !namesHolder(file + ".lock", pid); ++round) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(ended) << "burnet ended before it opened the port";
        for (const int number : c.sent) {
            ASSERT_EQ(::kill(pid, number), 0);
        }
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(cli::test::readBytes(file), bytes);
        EXPECT_TRUE(lockFree(file + ".lock"));
    }
}

// A user's chip file that cannot be read: the program starts all the same,
// says so in one line, serves the shipped chips on its port and stops as
// ever.
TEST(DesktopStopSignal, ABrokenUserChipFileLeavesTheProgramServing) {
    cli::test::TempDir dir;
    std::filesystem::create_directories(dir.file("burnet/chips"));
    const std::string broken = dir.file("burnet/chips/broken.toml");
    cli::test::writeBytes(broken, "[[chip]]\nname = \"PIC16F84-Q\"\nfamily = \"PIC99\"\n");
    const std::string file = dir.file("chip.sim");
    cli::test::writeBytes(file, sim::encodeChipFile(sim::EmulatedChip(sim::ChipKind::PIC16C84)));

    const pid_t pid = startDesktop(dir.path(), {}, dir.file("messages"));
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    for (int round = 0; round < 6000 && !namesHolder(file + ".lock", pid); ++round) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(ended) << "burnet ended before it opened the port";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    const std::string messages = cli::test::readBytes(dir.file("messages"));
    const std::string line = "burnet: " + broken + ":3: PIC16F84-Q: unknown family \"PIC99\"";
    EXPECT_NE(messages.find(line), std::string::npos) << messages;
    EXPECT_EQ(messages.find(line, messages.find(line) + 1), std::string::npos) << messages;
}

}  // namespace
}  // namespace burnet
#endif
