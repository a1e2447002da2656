// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli on COM3 mapped to the emulated intelligent programmer, the
// program burnet-serial-sim serving a pseudo-terminal: the same round trip
// as on the printer-port adapter, through the frame protocol.

#include <gtest/gtest.h>
#include <cstdio>

#include "CliTestSupport.h"
#include "MadeHex.h"
#include "ServedProgram.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

TEST(SerialProgrammer, WrittenProgramReadsBackAndVerifiesThroughCom3) {
    if (!haveGpasm()) {
        GTEST_SKIP() << "gpasm (package gputils) is not installed";
    }
    TempDir dir;
    ASSERT_TRUE(assemble("blink", dir.path()));
    ASSERT_TRUE(assemble("other", dir.path()));
    // The 16F83 keeps the exchange short: 512 words at the programmer's pace.
    ServedProgram programmer(BURNET_SERIAL_SIM, dir.path(), {"--fast", "--chip", "16F83"});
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

// Every location of an erased PIC16F628A: 2048 words, the ID words and the
// configuration word 0x3FFF, 128 cells 0xFF.
std::string erased16F628A() {
    std::string text;
    for (uint32_t w = 0; w < 2048; w += 8) {
        std::vector<uint8_t> data;
        for (uint32_t k = 0; k < 8; ++k) {
            data.insert(data.end(), {0xFF, 0x3F});
        }
        text += hexRecord(2 * w, data);
    }
    text += hexRecord(0x4000, {0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F});
    text += hexRecord(0x400E, {0xFF, 0x3F});
    for (uint32_t c = 0; c < 128; c += 8) {
        std::vector<uint8_t> data;
        for (uint32_t k = 0; k < 8; ++k) {
            data.insert(data.end(), {0xFF, 0x00});
        }
        text += hexRecord(0x4200 + 2 * c, data);
    }
    return text + ":00000001FF\n";
}

// The 16F62xA has no protection erase at 0x2007: its bulk erases time
// themselves, so the chip must see the host's wait after each one.
TEST(SerialProgrammer, AProtected16F628AIsErasedWholeThroughCom3) {
    TempDir dir;
    writeBytes(dir.file("prog.hex"), wholeProgram(0x0123, 0x3F50));
    writeBytes(dir.file("erased.hex"), erased16F628A());
    auto onFile = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--device", "16F628A", "--port", "sim:chip.bin,16F628A"});
        return runCliProgram(args, dir.path());
    };
    ASSERT_EQ(onFile({"--yes", "write", "prog.hex"}).exit, 0);
    ASSERT_EQ(onFile({"--yes", "config", "--to-chip", "--set", "cp=on,cpd=on"}).exit, 0);
    ASSERT_EQ(onFile({"verify", "erased.hex"}).exit, 1);

    {
        ServedProgram programmer(BURNET_SERIAL_SIM, dir.path(),
                                 {"--fast", "--chip", "16F628A", "--file", "chip.bin"});
        ASSERT_FALSE(programmer.slavePath().empty());
        const RunResult erase =
            runCliProgram({"--port", "com3", "--device", "16F628A", "--yes", "erase"}, dir.path(),
                          {{"BURNET_COM3", programmer.slavePath()}});
        ASSERT_EQ(erase.exit, 0) << erase.err;
        EXPECT_NE(erase.err.find("Chip erase procedure complete..."), std::string::npos)
            << erase.err;
        EXPECT_EQ(programmer.stop(), 0);
    }
    const RunResult verify = onFile({"verify", "erased.hex"});
    EXPECT_EQ(verify.exit, 0) << verify.out << verify.err;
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
