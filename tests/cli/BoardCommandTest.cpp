// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli board flash and board info against a simulated Uno and old
// Nano: only the board's bootloader (Debian's arduino-core-avr) in simavr,
// the application flash blank, avrdude over the pseudo-terminal; then the
// firmware that avrdude put there starts and burnet-cli reads a chip
// through it.

#include <gtest/gtest.h>

#include <string>

#include "CliTestSupport.h"
#include "ServedProgram.h"
#include "app/cli/BoardCommands.h"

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
                                     " (burnet-board, protocol 2); the installed firmware is the "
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
                             installedFirmwareVersion() + " (protocol 2)"),
              std::string::npos)
        << first.out;
    // Whether it saw the reset depends on when the simulated board, slower
    // than real time under load, came out of its bootloader: one of the two.
    EXPECT_TRUE(first.out.find("note: opening the port resets the board (DTR)") !=
                    std::string::npos ||
                first.out.find("opening the port does not reset the board") != std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("chip: a chip answers"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("no problems found"), std::string::npos) << first.out;

    // DTR stayed up since: the board is not reset again.
    const RunResult second = runCliProgram({"doctor"}, dir.path(), env);
    EXPECT_EQ(second.exit, 0) << second.out;
    EXPECT_NE(second.out.find("opening the port does not reset the board"), std::string::npos)
        << second.out;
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
