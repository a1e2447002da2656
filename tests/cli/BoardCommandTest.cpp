// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli board flash and board info against a simulated Uno and old
// Nano: only the board's bootloader (Debian's arduino-core-avr) in simavr,
// the application flash blank, avrdude over the pseudo-terminal; then the
// firmware that avrdude put there starts and burnet-cli reads a chip
// through it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "CliTestSupport.h"
#include "ServedProgram.h"
#include "app/cli/BoardCommands.h"
#include "sim/serial/PtyEnds.h"

namespace burnet::cli::test {
namespace {

TEST(BoardCommand, FlashFindsTheBootloaderPutsTheFirmwareOnAndTheBoardServes) {
    struct Case {
        const char* bootloader;
        const char* found;
    };
    for (const Case& c :
         {Case{"uno", "found an Uno (optiboot) bootloader at 115200 baud"},
          Case{"nano", "found an old Nano (ATmegaBOOT) bootloader at 57600 baud"}}) {
        SCOPED_TRACE(c.bootloader);
        TempDir dir;
        ServedProgram rig(BURNET_FIRMWARE_RIG, dir.path(),
                          {"--blank", "--bootloader", c.bootloader, "--chip", "16F83"});
        ASSERT_FALSE(rig.slavePath().empty());
        const std::string device = rig.slavePath();

        const RunResult blank = runCliProgram({"board", "info", device}, dir.path(), {});
        EXPECT_EQ(blank.exit, 1);
        EXPECT_NE(blank.err.find("no programmer board answered on " + device), std::string::npos)
            << blank.err;

        const RunResult flashed = runCliProgram({"board", "flash", device}, dir.path(), {});
        ASSERT_EQ(flashed.exit, 0) << flashed.err;
        EXPECT_NE(flashed.err.find(c.found), std::string::npos) << flashed.err;
        const std::string identity = device + ": firmware " + installedFirmwareVersion() +
                                     " (burnet-board, protocol 3); the installed firmware is the "
                                     "same\n";
        EXPECT_EQ(flashed.out, identity);

        const RunResult info = runCliProgram({"board", "info", device}, dir.path(), {});
        EXPECT_EQ(info.exit, 0) << info.err;
        EXPECT_EQ(info.out, identity);

        const RunResult read =
            runCliProgram({"--port", "com3", "--device", "16F83", "read", "chip.hex"}, dir.path(),
                          {{"BURNET_COM3", device}});
        EXPECT_EQ(read.exit, 0) << read.err;
        EXPECT_NE(read.err.find("Reading config complete..."), std::string::npos) << read.err;
        EXPECT_EQ(rig.stop(), 0);
    }
}

TEST(DoctorCommand, FindsTheBoardSaysWhetherTheOpeningResetsItAndLooksAtTheChip) {
    TempDir dir;
    ServedProgram rig(BURNET_FIRMWARE_RIG, dir.path(), {"--bootloader", "uno"});
    ASSERT_FALSE(rig.slavePath().empty());
    const std::map<std::string, std::string> env = {{"BURNET_COM3", rig.slavePath()}};

    const RunResult first = runCliProgram({"doctor"}, dir.path(), env);
    EXPECT_EQ(first.exit, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("Printer ports:"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(rig.slavePath() + ": burnet-board firmware " +
                             installedFirmwareVersion() + " (protocol 3)"),
              std::string::npos)
        << first.out;
    // Whether it saw the reset depends on when the simulated board, slower
    // than real time under load, came out of its bootloader: one of the two.
    EXPECT_TRUE(first.out.find("note: opening the port resets the board (DTR)") !=
                    std::string::npos ||
                first.out.find("opening the port does not reset the board") != std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("VPP modes: 13 V, 11 V, 9 V, low-voltage programming\n"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("USB: the board measures 4.9"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" V on the Nano's 5V pin\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("chip: a chip answers"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("no problems found"), std::string::npos) << first.out;

    // DTR stayed up since: the board is not reset again.
    const RunResult second = runCliProgram({"doctor"}, dir.path(), env);
    EXPECT_EQ(second.exit, 0) << second.out;
    EXPECT_NE(second.out.find("opening the port does not reset the board"), std::string::npos)
        << second.out;
    EXPECT_EQ(rig.stop(), 0);
}

// A weak USB port: doctor names the voltage and what to do, and a chip
// operation is refused by the board with the same advice.
TEST(DoctorCommand, ABoardOnAWeakUsbPortIsAProblemWithItsFix) {
    TempDir dir;
    ServedProgram rig(BURNET_FIRMWARE_RIG, dir.path(), {"--usb", "4300"});
    ASSERT_FALSE(rig.slavePath().empty());
    const std::map<std::string, std::string> env = {{"BURNET_COM3", rig.slavePath()}};
    const RunResult doctor = runCliProgram({"doctor"}, dir.path(), env);
    EXPECT_EQ(doctor.exit, 1) << doctor.out;
    // 4.3 V on the Nano's 5V pin, within the ADC's steps.
    EXPECT_NE(doctor.out.find("problem: the board measures 4.2"), std::string::npos) << doctor.out;
    EXPECT_NE(doctor.out.find(" V on the Nano's 5V pin, below what a USB port of 4.75 V gives; "
                              "fix: plug it into a powered hub or another USB port"),
              std::string::npos)
        << doctor.out;
    const RunResult read = runCliProgram({"--port", "com3", "read", "chip.hex"}, dir.path(), env);
    EXPECT_NE(read.exit, 0);
    EXPECT_NE(read.err.find("the programmer board measures 4.2"), std::string::npos) << read.err;
    EXPECT_NE(read.err.find(" V on the Nano's 5V pin, below what a USB port of 4.75 V gives: "
                            "plug it into a powered hub or another USB port"),
              std::string::npos)
        << read.err;
    EXPECT_EQ(rig.stop(), 0);
}

TEST(DoctorCommand, AProgrammerThatDoesNotSayWhoItIsIsNoBoard) {
    TempDir dir;
    ServedProgram sim(BURNET_SERIAL_SIM, dir.path(), {"--fast"});
    ASSERT_FALSE(sim.slavePath().empty());
    const RunResult doctor =
        runCliProgram({"doctor"}, dir.path(), {{"BURNET_COM3", sim.slavePath()}});
    EXPECT_EQ(doctor.exit, 1);
    EXPECT_NE(doctor.out.find(sim.slavePath() + ": no programmer board answers"), std::string::npos)
        << doctor.out;
    EXPECT_NE(doctor.out.find("problem: no programmer board answers on any serial device; fix: "),
              std::string::npos)
        << doctor.out;
}

// An avrdude of the test's own, first on PATH: the shell script given, its
// runs logged one line each in avrdude.log.
std::map<std::string, std::string> withFakeAvrdude(const TempDir& dir, const std::string& body) {
    const std::string bin = dir.file("bin");
    std::filesystem::create_directories(bin);
    writeBytes(bin + "/avrdude",
               "#!/bin/sh\necho \"$*\" >> " + dir.file("avrdude.log") + "\n" + body);
    ::chmod((bin + "/avrdude").c_str(), 0755);
    return {{"PATH", bin + ":" + std::string(std::getenv("PATH"))}};
}

// A board on a pseudo-terminal that answers the identification of protocol 1
// with an older firmware than the installed one.
class OlderBoard {
public:
    OlderBoard() {
        std::string error;
        if (ends_.open(error)) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~OlderBoard() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    std::string path() const { return ends_.slavePath(); }

private:
    void serve() {
        std::string heard;
        while (!stopping_) {
            char byte;
            if (::read(ends_.master(), &byte, 1) == 1) {
                heard += byte;
                if (heard.size() >= 3 && heard.compare(heard.size() - 3, 3, "#I\r") == 0) {
                    const std::string line = "#Iburnet-board 0.9 1\n\r";
                    [[maybe_unused]] const ssize_t n =
                        ::write(ends_.master(), line.data(), line.size());
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
    sim::PtyEnds ends_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST(BoardCommand, AnAvrdudeThatExitsWellWithoutFlashingIsNoFlash) {
    TempDir dir;
    OlderBoard board;
    ASSERT_FALSE(board.path().empty());
    const RunResult r = runCliProgram({"board", "flash", board.path()}, dir.path(),
                                      withFakeAvrdude(dir, "exit 0\n"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("avrdude ended without a fault, but the board on " + board.path() +
                         " reports firmware 0.9 (burnet-board, protocol 1), not the installed "
                         "firmware " +
                         installedFirmwareVersion()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("flashed "), std::string::npos) << r.err;
}

TEST(BoardCommand, OnlyTheTailOfAvrdudesOutputIsKept) {
    TempDir dir;
    const RunResult r = runCliProgram(
        {"board", "flash", "/dev/null"}, dir.path(),
        withFakeAvrdude(dir,
                        "case \"$*\" in *flash:w*) head -c 2000000 /dev/zero | tr '\\0' x; "
                        "echo; echo the-last-line; exit 1;; esac\nexit 0\n"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("the-last-line"), std::string::npos);
    EXPECT_NE(r.err.find("avrdude could not flash /dev/null"), std::string::npos);
    EXPECT_LT(r.err.size(), 70u * 1024);
}

// A hanging avrdude ends with burnet-cli on a stop signal, and no other
// bootloader is looked for after it.
TEST(BoardCommand, AStopSignalEndsAHangingAvrdudeAndTheFlash) {
    TempDir dir;
    const auto env =
        withFakeAvrdude(dir, "echo $$ > " + dir.file("avrdude.pid") + "\nexec sleep 600\n");
    const StartedProgram cli =
        startProgram(BURNET_CLI, {"board", "flash", "/dev/null"}, dir.path(), env);
    ASSERT_NE(cli.pid, -1);
    for (int i = 0; i < 1000 && readBytes(dir.file("avrdude.pid")).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string pidText = readBytes(dir.file("avrdude.pid"));
    ASSERT_FALSE(pidText.empty());
    ::kill(cli.pid, SIGTERM);
    const RunResult r = finishProgram(cli);
    EXPECT_NE(r.exit, 0);
    EXPECT_NE(r.err.find("looking for the bootloader was stopped by a signal; nothing was flashed"),
              std::string::npos)
        << r.err;
    // The child was ended and taken back: no such process any more.
    EXPECT_NE(::kill(static_cast<pid_t>(std::stol(pidText)), 0), 0);
    // One run of avrdude: the next bootloader's probe never started.
    const std::string log = readBytes(dir.file("avrdude.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(BoardCommand, TakesFlashOrInfoOnly) {
    const RunResult wrong = runCliProgram({"board", "burn"}, ".", {});
    EXPECT_EQ(wrong.exit, 2);
}

TEST(BoardCommand, VersionsCompareNumberByNumber) {
    EXPECT_TRUE(versionOlder("1.0", "1.1"));
    EXPECT_TRUE(versionOlder("1.9", "1.10"));
    EXPECT_TRUE(versionOlder("1", "1.1"));
    EXPECT_FALSE(versionOlder("1.0", "1.0"));
    EXPECT_FALSE(versionOlder("2.0", "1.12"));
}

}  // namespace
}  // namespace burnet::cli::test
