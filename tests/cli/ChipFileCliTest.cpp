// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip's file as burnet-cli programs use it, one after the
// other and at once: it is never read as another chip, never replaced when
// read-only, never overwritten by the image read from it, never waited on
// when it is a FIFO, and two writes at once leave one whole program.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "MadeHex.h"

namespace burnet::cli::test {
namespace {

class ChipFileCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        writeBytes(at("new.hex"), wholeProgram(0x0101, 0x3FF1));
        writeBytes(at("other.hex"), wholeProgram(0x0202, 0x3FF6));
    }
    RunResult cli(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}) {
        return runCliProgram(args, dir.path(), env);
    }
    std::string at(const std::string& name) const { return dir.file(name); }

    TempDir dir;
};

TEST_F(ChipFileCli, AChipsFileIsNotReadAsAnotherChip) {
    ASSERT_EQ(cli({"--port", "sim:c.bin", "--yes", "write", "new.hex"}).exit, 0);
    const std::string chip = readBytes(at("c.bin"));
    const RunResult read = cli({"--device", "16F83", "--port", "sim:c.bin", "read", "x.hex"});
    EXPECT_EQ(read.exit, 1);
    EXPECT_NE(read.err.find("Could not open the emulated chip (c.bin): c.bin holds an emulated "
                            "PIC 16F84, not a PIC 16F83"),
              std::string::npos)
        << read.err;
    EXPECT_EQ(read.err.find("printer port"), std::string::npos) << read.err;
    EXPECT_FALSE(fileExists(at("x.hex")));
    EXPECT_EQ(readBytes(at("c.bin")), chip);
    const RunResult verify = cli({"--port", "sim:c.bin", "verify", "new.hex"});
    EXPECT_EQ(verify.exit, 0) << verify.out << verify.err;
}

TEST_F(ChipFileCli, TwoWritesAtOnceLeaveOneWholeProgramAndSayWhich) {
    const std::vector<std::string> programs = {"new.hex", "other.hex"};
    // The second program names the file as typed, or through a link to it.
    ASSERT_EQ(::symlink("cc.bin", at("link.bin").c_str()), 0);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<std::string> names = {"cc.bin", round % 2 ? "link.bin" : "cc.bin"};
        std::filesystem::remove(at("cc.bin"));
        std::vector<StartedProgram> started;
        for (size_t i = 0; i < programs.size(); ++i) {
            started.push_back(startProgram(
                BURNET_CLI, {"--port", "sim:" + names[i], "--yes", "--quiet", "write", programs[i]},
                dir.path()));
        }
        std::vector<RunResult> writes;
        for (const StartedProgram& p : started) {
            writes.push_back(finishProgram(p));
        }
        int held = -1;
        for (size_t i = 0; i < programs.size(); ++i) {
            const RunResult verify =
                cli({"--port", "sim:cc.bin", "--quiet", "verify", programs[i]});
            if (verify.exit == 0) {
                EXPECT_EQ(held, -1) << "the chip cannot hold both";
                held = static_cast<int>(i);
            }
        }
        ASSERT_NE(held, -1) << "the chip holds neither program whole:\n"
                            << writes[0].err << writes[1].err;
        EXPECT_EQ(writes[held].exit, 0) << writes[held].err;
        const RunResult& other = writes[1 - held];
        if (other.exit != 0) {
            EXPECT_EQ(other.exit, 1);
            EXPECT_NE(other.err.find(names[1 - held] + " is in use by burnet-cli (process "),
                      std::string::npos)
                << other.err;
        }
    }
}

TEST_F(ChipFileCli, AReadOnlyChipFileIsRefusedAndKeptAsItIs) {
    ASSERT_EQ(cli({"--port", "sim:c.bin", "--yes", "write", "new.hex"}).exit, 0);
    const std::string chip = readBytes(at("c.bin"));
    ASSERT_EQ(::chmod(at("c.bin").c_str(), 0444), 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--yes", "write", "other.hex"},
          {"read", "x.hex"},
          {"--yes", "erase"}}) {
        SCOPED_TRACE(command.back());
        std::vector<std::string> args = {"--port", "sim:c.bin"};
        args.insert(args.end(), command.begin(), command.end());
        const RunResult run = cli(args);
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find("c.bin is read-only; the emulated chip cannot be kept in it"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(readBytes(at("c.bin")), chip);
        struct stat info {};
        ASSERT_EQ(::stat(at("c.bin").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
    }
}

TEST_F(ChipFileCli, TheChipIsNotReadIntoItsOwnFile) {
    ASSERT_EQ(cli({"--port", "sim:c.bin", "--yes", "write", "new.hex"}).exit, 0);
    const std::string chip = readBytes(at("c.bin"));
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {{"--port", "sim:c.bin", "read", "c.bin"}, {}},
        {{"--port", "sim:c.bin", "read", "./c.bin"}, {}},
        {{"--port", "lpt2", "read", at("c.bin")}, {{"BURNET_LPT_278", "sim:c.bin"}}},
        {{"--port", "sim:c.bin", "read", "fresh.bin"}, {}},  // names a file that is not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult run = cli(c.args, c.env);
        if (c.args.back() == "fresh.bin") {
            EXPECT_EQ(run.exit, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.exit, 2);
        EXPECT_NE(run.err.find(" is the file the emulated chip is kept in"), std::string::npos)
            << run.err;
        EXPECT_EQ(readBytes(at("c.bin")), chip);
    }
    EXPECT_EQ(cli({"--port", "sim:c.bin", "verify", "new.hex"}).exit, 0);
}

TEST_F(ChipFileCli, NoOutputTakesThePlaceOfAnInputTheChipsFileOrItsLock) {
    ASSERT_EQ(cli({"--port", "sim:c.bin", "--yes", "write", "new.hex"}).exit, 0);
    ASSERT_EQ(::symlink("c.bin", at("to-chip").c_str()), 0);
    ASSERT_EQ(::symlink("new.hex", at("to-new.hex").c_str()), 0);
    writeBytes(at("w.set"), std::string("\x01\x02\x04\x08\x40", 5));
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string port = "sim:c.bin";
    const Case cases[] = {
        {{"--port", port, "--trace", "c.bin", "--yes", "erase"},
         "--trace: c.bin is the file the emulated chip is kept in"},
        {{"--port", port, "--trace", "to-chip", "--yes", "erase"},
         "--trace: to-chip is the file the emulated chip is kept in"},
        {{"--port", port, "--trace", "c.bin.lock", "--yes", "erase"},
         "--trace: c.bin.lock is the emulated chip's lock"},
        {{"--port", port, "read", "./c.bin.lock"}, "./c.bin.lock is the emulated chip's lock"},
        {{"--port", port, "read", "to-chip"}, "to-chip is the file the emulated chip is kept in"},
        {{"--port", port, "--trace", "new.hex", "--yes", "write", "new.hex"},
         "--trace: new.hex is a file the command reads (new.hex)"},
        {{"--port", port, "--trace", "to-new.hex", "verify", "new.hex"},
         "--trace: to-new.hex is a file the command reads (new.hex)"},
        {{"--port", port, "--wiring", "w.set", "--trace", "w.set", "--yes", "erase"},
         "--trace: w.set is a file the command reads (w.set)"},
        {{"--port", port, "--trace", "x.hex", "read", "x.hex"},
         "--trace: x.hex is written by the command already (x.hex)"},
        {{"convert", "new.hex", "to-new.hex"}, "to-new.hex is a file the command reads (new.hex)"},
        {{"convert", "to-new.hex", "./new.hex"}, "./new.hex is a file the command reads"},
    };
    const std::string chip = readBytes(at("c.bin"));
    const std::string program = readBytes(at("new.hex"));
    const std::string lock = readBytes(at("c.bin.lock"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const RunResult run = cli(c.args);
        EXPECT_EQ(run.exit, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(readBytes(at("c.bin")), chip);
        EXPECT_EQ(readBytes(at("new.hex")), program);
        EXPECT_EQ(readBytes(at("c.bin.lock")), lock);
        EXPECT_FALSE(fileExists(at("x.hex")));
        EXPECT_TRUE(std::filesystem::is_symlink(at("to-chip")));
    }
}

TEST_F(ChipFileCli, AUsersFileOfTheLocksNameIsLeftAlone) {
    writeBytes(at("Cargo.lock"), "data");
    const RunResult run = cli({"--port", "sim:Cargo", "dump"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("Cargo.lock is not a lock of this program's; Cargo is not used while it "
                           "is there"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readBytes(at("Cargo.lock")), "data");
    EXPECT_FALSE(fileExists(at("Cargo")));
}

TEST_F(ChipFileCli, ABadChipFileOrPortIsSaidOnceAsTyped) {
    writeBytes(at("bad.bin"), "not a chip");
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string says;  // the one error line
    };
    const Case cases[] = {
        {{"--port", "sim:bad.bin", "--yes", "write", "new.hex"},
         1,
         "Burnet Error: Fatal error: Could not open the emulated chip (bad.bin): bad.bin is not an "
         "emulated chip file (bad magic) !!!"},
        {{"--port", "sim:", "dump"}, 2, "burnet-cli: no file name after \"sim:\" in \"sim:\""},
        {{"--port", "sim:,16F83", "dump"},
         2,
         "burnet-cli: no file name after \"sim:\" in \"sim:,16F83\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const RunResult run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit);
        const std::vector<std::string> lines = run.errLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.says), 1) << run.err;
        // The write stops after the erase that could not be done.
        EXPECT_EQ(run.err.find("Writing data to"), std::string::npos) << run.err;
    }
    EXPECT_EQ(readBytes(at("bad.bin")), "not a chip");
}

// Killed at any moment of a write, a fast write or an erase: nothing is left
// beside the chip's file and its lock, the file is whole, and the next run
// takes it at once. BURNET_PROOF_ROUNDS asks for more rounds than the few here.
TEST_F(ChipFileCli, AKilledProgramLeavesNothingBehindAndNeverBlocksTheNext) {
    const char* asked = std::getenv("BURNET_PROOF_ROUNDS");
    const int rounds = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 30;
    const std::vector<std::vector<std::string>> commands = {
        {"--port", "sim:k.bin", "--yes", "--quiet", "write", "new.hex"},
        {"--port", "sim:k.bin", "--yes", "--quiet", "write", "--fast", "other.hex"},
        {"--port", "sim:k.bin", "--yes", "--quiet", "erase"},
    };
    const std::vector<std::string> left = {"k.bin", "k.bin.lock", "new.hex", "other.hex"};
    int killedAtWork = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::vector<std::string>& command = commands[round % commands.size()];
        SCOPED_TRACE("round " + std::to_string(round) + ": " + command[4]);
        const StartedProgram started = startProgram(BURNET_CLI, command, dir.path());
        ::usleep(static_cast<useconds_t>(1000 * (round * 7 % 40)));
        ::kill(started.pid, SIGKILL);
        const RunResult killed = finishProgram(started);
        killedAtWork += killed.exit == 128 + SIGKILL ? 1 : 0;
        // The next run takes the file at once, and removes what a kill
        // between naming the new contents and renaming them left.
        const RunResult next = cli({"--port", "sim:k.bin", "--quiet", "dump"});
        ASSERT_EQ(next.exit, 0) << next.err;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".std", 0) != 0) {
                EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
            }
        }
    }
    EXPECT_GT(killedAtWork, 0);  // some of the kills found the program at work
}

// A program that blocks in open() would hang the suite: it is stopped after
// two minutes, which fails the test instead.
RunResult finishOrStop(const StartedProgram& started) {
    for (int i = 0; i < 1200; ++i) {
        int status = 0;
        if (waitpid(started.pid, &status, WNOHANG) != 0) {
            RunResult result;
            result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            result.err = readBytes(started.errPath);
            std::filesystem::remove(started.outPath);
            std::filesystem::remove(started.errPath);
            return result;
        }
        ::usleep(100000);
    }
    ::kill(started.pid, SIGKILL);
    return finishProgram(started);
}

TEST_F(ChipFileCli, AFifoIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo(at("f").c_str(), 0644), 0);
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {BURNET_CLI, {"--port", "sim:f", "read", "x.hex"}, {}},
        {BURNET_CLI, {"--port", "com3", "read", "x.hex"}, {{"BURNET_COM3", "sim:f"}}},
        {BURNET_SERIAL_SIM, {"--file", "f", "--fast"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const RunResult run = finishOrStop(startProgram(c.program, c.args, dir.path(), c.env));
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find("f is not a regular file"), std::string::npos) << run.err;
        EXPECT_FALSE(fileExists(at("x.hex")));
    }
}

}  // namespace
}  // namespace burnet::cli::test
