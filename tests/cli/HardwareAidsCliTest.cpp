// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli's hardware aids at a terminal: hwtest through the programmer
// board's firmware in simavr, level by level as its help says, and a stop
// signal at a prompt of hwtest or wiring, which sets the adapter's lines
// idle and ends the program with 128 + the signal's number.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "CliTestSupport.h"
#include "VcdReader.h"
#include "firmware/rig/PtyRig.h"
#include "firmware/rig/SimavrBoard.h"
#include "sim/EmulatedChip.h"

namespace burnet::cli::test {
namespace {

struct StopCase {
    int number;
    const char* name;
};
constexpr StopCase kStops[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

constexpr char kNotice[] = "(Enter to go on)";
constexpr char kQuestion[] = "[y/n]";

// A pseudo-terminal whose slave side is the program's standard input, and
// the keyboard on its master side.
class Terminal {
public:
    Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            path_ = ::ptsname(master_);
        }
    }
    ~Terminal() {
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const std::string& path() const { return path_; }
    bool type(const std::string& keys) {
        return ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

private:
    int master_;
    std::string path_;
};

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Waits until the program has shown its n-th prompt; false when a minute went
// by first (the program ended, or hangs).
bool waitForPrompt(const StartedProgram& p, const std::string& prompt, size_t n) {
    for (int i = 0; i < 600; ++i) {
        if (occurrences(readBytes(p.errPath), prompt) >= n) {
            return true;
        }
        ::usleep(100000);
    }
    return false;
}

// A program started at the terminal; one the test leaves, or that does not
// end within half a minute of finish(), is killed rather than left to hang.
class Running {
public:
    explicit Running(StartedProgram started) : started_(std::move(started)) {}
    ~Running() {
        if (!finished_ && started_.pid != -1) {
            ::kill(started_.pid, SIGKILL);
            finishProgram(started_);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    const StartedProgram& program() const { return started_; }
    void signal(int number) const { ::kill(started_.pid, number); }
    RunResult finish() {
        for (int i = 0; i < 300; ++i) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(started_.pid), &info,
                         WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == started_.pid) {
                break;
            }
            ::usleep(100000);
        }
        ::kill(started_.pid, SIGKILL);  // nothing when it has ended
        finished_ = true;
        return finishProgram(started_);
    }

private:
    StartedProgram started_;
    bool finished_ = false;
};

// The board's firmware in simavr on a pseudo-terminal in this process, so
// that its lines can be looked at once burnet-cli has ended.
class BoardAtTheTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        chip.setLineLogging(false);
        std::string error;
        ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
        ASSERT_TRUE(rig.start(error)) << error;
        ASSERT_FALSE(terminal.path().empty());
    }
    void TearDown() override { rig.stop(); }

    StartedProgram hwtest() {
        return startProgram(BURNET_CLI, {"--port", "com3", "hwtest"}, dir.path(),
                            {{"BURNET_COM3", rig.slavePath()}}, terminal.path());
    }
    // VDD on, and VPP on MCLR.
    std::pair<bool, bool> supplies() {
        std::pair<bool, bool> on;
        rig.withBoard([&on](rig::SimavrBoard& b) { on = {b.vddOn(), b.vppOnMclr()}; });
        return on;
    }

    TempDir dir;
    Terminal terminal;
    sim::EmulatedChip chip{sim::ChipKind::PIC16F84};
    rig::SimavrBoard board{chip};
    rig::PtyRig rig{board};
};

TEST_F(BoardAtTheTerminal, HwtestOnCom3StepsThroughTheBoardsLevels) {
    Running started(hwtest());
    // Off, VDD, VPP, clock, data; PGM on RB4 and on RB3, the low-voltage
    // entry (MCLR at VDD), VPP at 9 V, VPP at 11 V; off.
    const std::pair<bool, bool> expected[] = {
        {false, false}, {true, false}, {true, true}, {true, true}, {true, true},  {true, false},
        {true, false},  {true, false}, {true, true}, {true, true}, {false, false}};
    for (size_t step = 0; step < std::size(expected); ++step) {
        ASSERT_TRUE(waitForPrompt(started.program(), kNotice, step + 1))
            << readBytes(started.program().errPath);
        EXPECT_EQ(supplies(), expected[step]) << "step " << step + 1;
        ASSERT_TRUE(terminal.type("\n"));
    }
    const RunResult run = started.finish();
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("Burnet Test: VPP on: socket pin 4 (MCLR) should read 12.5 to 13.5 V"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("The board measures VPP 13."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("printer-port adapter only"), std::string::npos) << run.err;
}

TEST_F(BoardAtTheTerminal, AStopAtAPromptOfHwtestSwitchesTheBoardOff) {
    for (const StopCase& stop : kStops) {
        SCOPED_TRACE(stop.name);
        Running started(hwtest());
        // The third level: VDD, and VPP on MCLR.
        for (size_t step = 1; step < 3; ++step) {
            ASSERT_TRUE(waitForPrompt(started.program(), kNotice, step))
                << readBytes(started.program().errPath);
            ASSERT_TRUE(terminal.type("\n"));
        }
        ASSERT_TRUE(waitForPrompt(started.program(), kNotice, 3))
            << readBytes(started.program().errPath);
        ASSERT_EQ(supplies(), std::make_pair(true, true));
        started.signal(stop.number);
        const RunResult run = started.finish();
        EXPECT_EQ(run.exit, 128 + stop.number) << run.err;
        EXPECT_NE(run.err.find(std::string("burnet-cli: stopped by ") + stop.name),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(occurrences(run.err, kNotice), 3u) << run.err;
        EXPECT_EQ(supplies(), std::make_pair(false, false));
    }
}

// On the emulated printer-port adapter, traced: a stop at the prompt that
// shows MCLR at Vpp (hwtest) or that asks about it (wiring) leaves the lines
// as chip work does, MCLR off Vpp and the clock low, and brn.set unwritten.
TEST(HardwareAidsAtTheTerminal, AStopAtAPromptLeavesThePrinterPortLinesIdle) {
    struct Case {
        const char* command;
        const char* prompt;
        size_t stopAt;
        const char* answer;
    };
    const Case cases[] = {
        {"hwtest", kNotice, 4, "\n"},
        {"wiring", kQuestion, 10, "n\n"},
    };
    for (const Case& c : cases) {
        for (const StopCase& stop : kStops) {
            SCOPED_TRACE(std::string(c.command) + " " + stop.name);
            TempDir dir;
            Terminal terminal;
            Running started(startProgram(BURNET_CLI,
                                         {"--port", "sim", "--trace", "lines.vcd", c.command},
                                         dir.path(), {}, terminal.path()));
            for (size_t prompt = 1; prompt < c.stopAt; ++prompt) {
                ASSERT_TRUE(waitForPrompt(started.program(), c.prompt, prompt))
                    << readBytes(started.program().errPath);
                ASSERT_TRUE(terminal.type(c.answer));
            }
            ASSERT_TRUE(waitForPrompt(started.program(), c.prompt, c.stopAt))
                << readBytes(started.program().errPath);
            started.signal(stop.number);
            const RunResult run = started.finish();
            EXPECT_EQ(run.exit, 128 + stop.number) << run.err;
            EXPECT_NE(run.err.find(std::string("burnet-cli: stopped by ") + stop.name +
                                   "; the adapter's lines were left idle"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(occurrences(run.err, c.prompt), c.stopAt) << run.err;
            EXPECT_FALSE(fileExists(dir.file("brn.set")));
            const Vcd vcd = parseVcd(readBytes(dir.file("lines.vcd")));
            ASSERT_TRUE(vcd.ok) << vcd.error;
            const std::map<std::string, bool> last = finalLevels(vcd);
            EXPECT_FALSE(last.at("mclr_vpp"));
            EXPECT_FALSE(last.at("clock"));
        }
    }
}

}  // namespace
}  // namespace burnet::cli::test
