// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip's file as burnet-cli programs use it, one after the
// other and at once: it is never read as another chip, never replaced when
// read-only, never overwritten by the image read from it, never waited on
// when it is a FIFO, and two writes at once leave one whole program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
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
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(at("cc.bin"));
        std::vector<StartedProgram> started;
        for (const std::string& program : programs) {
            started.push_back(startProgram(
                BURNET_CLI, {"--port", "sim:cc.bin", "--yes", "--quiet", "write", program},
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
            EXPECT_NE(other.err.find("cc.bin is in use by burnet-cli (process "), std::string::npos)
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
