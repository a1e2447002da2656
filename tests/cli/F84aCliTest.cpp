// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli and the PIC16F84A, run as a program on the emulated 16F84A: a
// program gpasm assembled for it written, verified and read back; a 16F84A
// written as a 16F84; an adapter that reads no chip; and the warnings after
// reads that can only mean trouble.

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "MadeHex.h"
#include "support/Assembler.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

class F84aCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (!burnet::test::gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(burnet::test::assembleFixture("count84a.asm", "p16f84a", at("count84a.hex")));
    }
    RunResult cli(const std::vector<std::string>& args) { return runCliProgram(args, dir.path()); }
    std::string at(const std::string& name) const { return dir.file(name); }

    TempDir dir;
};

TEST_F(F84aCli, AnAssembledProgramIsWrittenVerifiedAndReadBack) {
    const std::vector<std::string> chip = {"--device", "16F84A", "--port", "sim:chip.bin"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), chip.begin(), chip.end());
        return args;
    };
    const RunResult written = cli(with({"--yes", "write", "count84a.hex"}));
    ASSERT_EQ(written.exit, 0) << written.err;
    EXPECT_NE(written.err.find("Reading device ID..."), std::string::npos) << written.err;
    // Its configuration stage verifies the four ID words and the configuration word.
    EXPECT_NE(written.err.find("verified 1024 program words, 5 configuration words, 64 EEPROM "
                               "cells"),
              std::string::npos)
        << written.err;

    const RunResult same = cli(with({"verify", "count84a.hex"}));
    EXPECT_EQ(same.exit, 0) << same.err;

    const RunResult read = cli(with({"read", "back.hex"}));
    ASSERT_EQ(read.exit, 0) << read.err;
    EXPECT_EQ(read.err.find("warning"), std::string::npos) << read.err;
    const HexContents program = hexContents(at("count84a.hex"));
    const HexContents back = hexContents(at("back.hex"));
    for (const auto& [offset, value] : program) {
        const auto found = back.find(offset);
        ASSERT_NE(found, back.end()) << "image byte 0x" << std::hex << offset;
        EXPECT_EQ(found->second, value) << "image byte 0x" << std::hex << offset;
    }
    // The configuration word landed; the chip shows its device ID beside it.
    const std::string text = readBytes(at("back.hex"));
    EXPECT_NE(text.find(":02400E00F63F7B\r\n"), std::string::npos) << text;
    const RunResult dump = cli(with({"dump"}));
    EXPECT_NE(dump.out.find("2000  0008 0004 000A 0001 0000 0000 0562 3FF6"), std::string::npos)
        << dump.out;

    const RunResult config = cli({"--device", "16F84A", "config", "back.hex"});
    ASSERT_EQ(config.exit, 0) << config.err;
    EXPECT_NE(config.out.find("0x3FF6"), std::string::npos) << config.out;
    EXPECT_NE(config.out.find("PIC 16F84A"), std::string::npos) << config.out;
    EXPECT_NE(config.out.find("HS"), std::string::npos) << config.out;
}

TEST_F(F84aCli, ConfigSetWritesTheWordOfA16F84AIntoTheChip) {
    const std::vector<std::string> chip = {"--device", "16F84A", "--port", "sim:chip.bin"};
    ASSERT_EQ(
        cli({"--device", "16F84A", "--port", "sim:chip.bin", "--yes", "write", "count84a.hex"})
            .exit,
        0);
    const RunResult set = cli({"--device", "16F84A", "--port", "sim:chip.bin", "--yes", "config",
                               "--set", "osc=XT,cp=on", "--to-chip"});
    ASSERT_EQ(set.exit, 0) << set.err;
    const RunResult dump = cli({"--device", "16F84A", "--port", "sim:chip.bin", "dump"});
    ASSERT_EQ(dump.exit, 0) << dump.err;
    // The ID words kept, the device ID read, the word protected and XT.
    EXPECT_NE(dump.out.find("2000  0008 0004 000A 0001 0000 0000 0562 0005"), std::string::npos)
        << dump.out;
    EXPECT_NE(dump.err.find("the code is protected; it reads as zeros"), std::string::npos)
        << dump.err;
    EXPECT_EQ(dump.exit, 0);
}

// The chip's answer at 0x2006 decides, whatever the image holds there:
// config --to-chip takes the image from the chip, device ID included, which
// would pass the verify of that read-only word.
TEST_F(F84aCli, WrittenAsA16F84ItFailsWithTheAdvice) {
    struct Case {
        std::vector<std::string> args;
        std::string written;  // what the advice says was written
        const char* ids;      // what the chip's ID words then hold
    };
    const Case cases[] = {
        {{"write", "count84a.hex"},
         "the program memory, the data EEPROM and the ID words 0x2000-0x2005",
         "0008 0004 000A 0001"},
        {{"config", "--to-chip", "--set", "osc=HS"},
         "the ID words 0x2000-0x2005",
         "3FFF 3FFF 3FFF 3FFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::vector<std::string> chip = {"--port", "sim:" + c.args[0] + ".bin,16F84A"};
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), chip.begin(), chip.end());
            return cli(args);
        };
        std::vector<std::string> args = {"--device", "16F84", "--yes"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult written = with(args);
        EXPECT_EQ(written.exit, 1);
        EXPECT_NE(written.err.find("burnet-cli: the chip is a PIC16F84A (device ID 0x0562), not a "
                                   "PIC 16F84: " +
                                   c.written +
                                   " were written, the configuration word 0x2007 was not; write "
                                   "again with --device 16F84A\n"),
                  std::string::npos)
            << written.err;
        EXPECT_EQ(written.err.find("verify error"), std::string::npos) << written.err;
        const RunResult dump = with({"--device", "16F84A", "dump"});
        EXPECT_NE(dump.out.find("2000  " + std::string(c.ids) + " 0000 0000 0562 3FFF"),
                  std::string::npos)
            << dump.out;
    }
}

// A wiring whose data input the emulated adapter never drives reads every
// word as 0x3FFF: nothing answers, and nothing is written or erased.
TEST_F(F84aCli, WithNoChipAnsweringWriteAndEraseLeaveTheChipFileAsItWas) {
    const std::vector<std::string> port = {"--device", "16F84A", "--port", "sim:chip.bin"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), port.begin(), port.end());
        return args;
    };
    ASSERT_EQ(cli(with({"--yes", "write", "count84a.hex"})).exit, 0);
    const std::string before = readBytes(at("chip.bin"));
    ASSERT_FALSE(before.empty());
    writeBytes(at("busy.set"), std::string("\x00\x04\x06\x80\xFF", 5));  // data back on Busy

    const RunResult written = cli(with({"--wiring", "busy.set", "--yes", "write", "count84a.hex"}));
    EXPECT_EQ(written.exit, 1);
    EXPECT_NE(written.err.find("No chip answers: the device ID at 0x2006 reads 0x3FFF"),
              std::string::npos)
        << written.err;
    EXPECT_NE(written.err.find("no chip answers; nothing was written"), std::string::npos)
        << written.err;
    EXPECT_EQ(readBytes(at("chip.bin")), before);

    const RunResult erased = cli(with({"--wiring", "busy.set", "--yes", "erase"}));
    EXPECT_EQ(erased.exit, 1);
    EXPECT_NE(erased.err.find("no chip answers; nothing was erased"), std::string::npos)
        << erased.err;
    EXPECT_EQ(readBytes(at("chip.bin")), before);

    // A read of the same is no failure, but says what it means.
    const RunResult read = cli(with({"--wiring", "busy.set", "read", "blank.hex"}));
    EXPECT_EQ(read.exit, 0) << read.err;
    EXPECT_NE(read.err.find("warning: no chip answers"), std::string::npos) << read.err;
}

TEST(F84aOptions, DeviceAndForceAreTakenAndOtherNamesRefused) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const RunResult unknown = runCliProgram({"--device", "16F84B", "dump"}, dir.path());
    EXPECT_EQ(unknown.exit, 2);
    EXPECT_NE(
        unknown.err.find("(16C84, 16F84, 16F83, 16F84A, 16F627A, 16F628A, 16F648A, 12F629, "
                         "12F675, 16F630, 16F676, 12F683, 16F684, 16F688, 16F690, 16F818, "
                         "16F819, 16F87, 16F88, 16F873A, 16F874A, 16F876A, 16F877A, 16F882, "
                         "16F883, 16F884, 16F886, 16F887, 12F1822, 12F1840, 16F1823, 16F1825, "
                         "16F1826, 16F1827 or 16F1847)"),
        std::string::npos)
        << unknown.err;
    const RunResult help = runCliProgram({"--help"}, dir.path());
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("--force"), std::string::npos) << help.out;
    // --force on an erased 16F84A, which answers as itself: nothing to force.
    const RunResult erased = runCliProgram(
        {"--device", "pic16f84a", "--port", "sim", "--force", "--yes", "erase"}, dir.path());
    EXPECT_EQ(erased.exit, 0) << erased.err;
}

// A write that --force lets go on into another chip, a smaller one whose
// counter wraps, fails at its wrap check: the message says the chip was
// written, not that nothing was.
TEST(F84aOptions, AForcedWriteThatFailsSaysTheChipWasWritten) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string text;
    for (uint32_t w = 0; w < 2048; w += 8) {
        std::vector<uint8_t> data;
        for (uint32_t k = w; k < w + 8; ++k) {
            data.push_back(static_cast<uint8_t>(k & 0xFF));
            data.push_back(static_cast<uint8_t>((k >> 8) & 0x3F));
        }
        text += hexRecord(2 * w, data);
    }
    writeBytes(dir.file("big.hex"), text + ":00000001FF\n");
    const RunResult r = runCliProgram({"--device", "16F628A", "--port", "sim:chip.bin,16F627A",
                                       "--force", "--yes", "write", "big.hex"},
                                      dir.path());
    EXPECT_NE(r.exit, 0);
    EXPECT_EQ(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the chip is not a PIC 16F628A; --force wrote it all the same"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace burnet::cli::test
