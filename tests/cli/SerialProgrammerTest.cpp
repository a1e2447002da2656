// burnet-cli on COM3 mapped to the emulated intelligent programmer, the
// program burnet-serial-sim serving a pseudo-terminal: the same round trip
// as on the printer-port adapter, through the frame protocol.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "CliTestSupport.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

// burnet-serial-sim started on its own, stopped when the test ends.
class ServedProgrammer {
public:
    ServedProgrammer(const std::string& dir, const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            if (chdir(dir.c_str()) != 0) {
                _exit(127);
            }
            std::vector<char*> argv;
            std::string program = BURNET_SERIAL_SIM;
            argv.push_back(program.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        if (std::FILE* in = fdopen(out[0], "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, in)) {
                path_ = line;
                while (!path_.empty() && path_.back() == '\n') {
                    path_.pop_back();
                }
            }
            std::fclose(in);
        } else {
            close(out[0]);
        }
    }
    ~ServedProgrammer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    ServedProgrammer(const ServedProgrammer&) = delete;
    ServedProgrammer& operator=(const ServedProgrammer&) = delete;

    const std::string& slavePath() const { return path_; }

private:
    pid_t pid_ = -1;
    std::string path_;
};

TEST(SerialProgrammer, WrittenProgramReadsBackAndVerifiesThroughCom3) {
    if (!haveGpasm()) {
        GTEST_SKIP() << "gpasm (package gputils) is not installed";
    }
    TempDir dir;
    ASSERT_TRUE(assemble("blink", dir.path()));
    ASSERT_TRUE(assemble("other", dir.path()));
    // The 16F83 keeps the exchange short: 512 words at the programmer's pace.
    ServedProgrammer programmer(dir.path(), {"--fast", "--chip", "16F83"});
    ASSERT_FALSE(programmer.slavePath().empty());
    const std::map<std::string, std::string> env = {{"BURNET_COM3", programmer.slavePath()}};
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "com3", "--device", "16F83"});
        return runCliProgram(args, dir.path(), env);
    };

    const RunResult written = cli({"--yes", "write", "blink.hex"});
    ASSERT_EQ(written.exit, 0) << written.err;
    // The table at 0x3F0 lies beyond the 16F83's 512 words.
    EXPECT_NE(written.err.find("program words beyond the 512"), std::string::npos) << written.err;
    const RunResult read = cli({"read", "back.hex"});
    ASSERT_EQ(read.exit, 0) << read.err;
    const HexContents back = hexContents(dir.file("back.hex"));
    size_t compared = 0;
    for (const auto& [offset, value] : hexContents(dir.file("blink.hex"))) {
        if (offset >= 1024 && offset < kConfigArea) {
            continue;
        }
        ASSERT_EQ(back.count(offset), 1u) << std::hex << offset;
        EXPECT_EQ(back.at(offset), value) << std::hex << offset;
        ++compared;
    }
    EXPECT_GT(compared, 40u);
    EXPECT_EQ(cli({"verify", "blink.hex"}).exit, 0);
    const RunResult different = cli({"verify", "other.hex"});
    EXPECT_EQ(different.exit, 1);
    EXPECT_NE(different.out.find("0x0000: file 0x0103, chip 0x2805\n"), std::string::npos)
        << different.out;
}

TEST(SerialProgrammer, NoProgrammerOnTheDeviceFailsWithTheReason) {
    TempDir dir;
    writeBytes(dir.file("one.hex"), ":020000008A0173\r\n:00000001FF\r\n");
    const RunResult run = runCliProgram({"--port", "com3", "--yes", "write", "one.hex"}, dir.path(),
                                        {{"BURNET_COM3", dir.file("no-such-tty")}});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("Burnet Error: Fatal error: Could not open com port !!!"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("no-such-tty"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace burnet::cli::test
