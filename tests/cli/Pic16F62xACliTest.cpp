// burnet-cli and the PIC16F627A, 16F628A and 16F648A, run as a program: a
// program gpasm assembled for each (code up to the chip's last word, ID
// words, __config, EEPROM up to its last cell) written, verified, read back
// identically and changed with write --fast, on the emulated printer-port
// adapter and through the programmer board's firmware in simavr.

#include <gtest/gtest.h>

#include <string>

#include "CliTestSupport.h"
#include "ServedProgram.h"
#include "chip/DeviceTable.h"
#include "support/Assembler.h"
#include "support/HexContents.h"
#include "support/Pic16F62xAProgram.h"

namespace burnet::cli::test {
namespace {

using Chip = burnet::test::Pic16F62xAChip;
constexpr const auto& kChips = burnet::test::kPic16F62xAChips;

bool assemble(const TempDir& dir, const Chip& chip, int literal, const std::string& name) {
    return burnet::test::assemblePic16F62xA(chip, literal, dir.file(name));
}

// Every byte the program names, read back alike; how many there were.
size_t expectSameContents(const std::string& program, const std::string& back,
                          const ImageLayout& layout) {
    const HexContents wanted = burnet::test::hexContents(program, layout);
    const HexContents found = burnet::test::hexContents(back, layout);
    for (const auto& [offset, value] : wanted) {
        const auto at = found.find(offset);
        EXPECT_NE(at, found.end()) << "image byte 0x" << std::hex << offset;
        if (at != found.end()) {
            EXPECT_EQ(at->second, value) << "image byte 0x" << std::hex << offset;
        }
    }
    return wanted.size();
}

class Pic16F62xACli : public ::testing::Test {
protected:
    void SetUp() override {
        if (!burnet::test::gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
    }
};

TEST_F(Pic16F62xACli, AnAssembledProgramIsWrittenVerifiedReadBackAndChangedFast) {
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.name);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(assemble(dir, chip, 0x55, "prog.hex"));
        const DeviceEntry& row = builtInDevices()[static_cast<size_t>(chip.device)];
        const std::vector<std::string> on = {"--device", chip.name, "--port",
                                             std::string("sim:chip.bin,") + chip.name};
        auto cli = [&](std::vector<std::string> args) {
            args.insert(args.begin(), on.begin(), on.end());
            return runCliProgram(args, dir.path());
        };
        const RunResult written = cli({"--yes", "write", "prog.hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        EXPECT_NE(written.err.find("verified " + std::to_string(row.codeWords) +
                                   " program words, 5 configuration words, " +
                                   std::to_string(row.dataBytes) + " EEPROM cells"),
                  std::string::npos)
            << written.err;
        EXPECT_EQ(cli({"verify", "prog.hex"}).exit, 0);

        const RunResult read = cli({"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        EXPECT_EQ(read.err.find("warning"), std::string::npos) << read.err;
        // The loop, the last word, 4 ID words, the configuration word, every cell.
        EXPECT_EQ(expectSameContents(dir.file("prog.hex"), dir.file("back.hex"), row.layout),
                  2 * (1 + 6 + 1) + 2 * 5 + row.dataBytes);
        const RunResult config = cli({"config", "back.hex"});
        ASSERT_EQ(config.exit, 0) << config.err;
        EXPECT_NE(config.out.find("Configuration word 0x3F50 (" + std::string(row.name) + ")"),
                  std::string::npos)
            << config.out;
        EXPECT_NE(config.out.find("  oscillator  INTOSCIO\n"), std::string::npos) << config.out;
        EXPECT_NE(config.out.find("  BOREN       on  (brown-out reset)\n"), std::string::npos)
            << config.out;

        // One literal changed: write --fast programs that word alone.
        ASSERT_TRUE(assemble(dir, chip, 0x66, "next.hex"));
        const RunResult fast = cli({"--yes", "write", "--fast", "next.hex"});
        ASSERT_EQ(fast.exit, 0) << fast.err;
        EXPECT_NE(fast.err.find("programmed 1 word and 0 cells"), std::string::npos) << fast.err;
        EXPECT_EQ(cli({"verify", "next.hex"}).exit, 0);
        EXPECT_EQ(cli({"verify", "prog.hex"}).exit, 1);
    }
}

// The first write of a chip that was written as another program, protected:
// the bulk erases lift the protection, and the program reads back.
TEST_F(Pic16F62xACli, AProtectedChipIsErasedAndWritten) {
    const Chip& chip = kChips[1];
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(assemble(dir, chip, 0x55, "prog.hex"));
    const std::vector<std::string> on = {"--device", chip.name, "--port",
                                         std::string("sim:chip.bin,") + chip.name};
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), on.begin(), on.end());
        return runCliProgram(args, dir.path());
    };
    ASSERT_EQ(cli({"--yes", "write", "prog.hex"}).exit, 0);
    ASSERT_EQ(cli({"--yes", "config", "--to-chip", "--set", "cp=on,cpd=on"}).exit, 0);
    const RunResult dump = cli({"dump"});
    EXPECT_NE(dump.err.find("the code is protected"), std::string::npos) << dump.err;
    const RunResult again = cli({"--yes", "write", "--fast", "prog.hex"});
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_NE(again.err.find("erased first"), std::string::npos) << again.err;
    EXPECT_EQ(cli({"verify", "prog.hex"}).exit, 0);
}

// Through the firmware of the programmer board in simavr: the same programs
// written fast, found there by a second fast write, and read back.
TEST_F(Pic16F62xACli, ThroughTheFirmwareRig) {
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.name);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(assemble(dir, chip, 0x55, "prog.hex"));
        ServedProgram rig(BURNET_FIRMWARE_RIG, dir.path(), {"--chip", chip.name});
        ASSERT_FALSE(rig.slavePath().empty());
        const std::map<std::string, std::string> env = {{"BURNET_COM3", rig.slavePath()}};
        auto cli = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--port", "com3", "--device", chip.name});
            return runCliProgram(args, dir.path(), env);
        };
        const RunResult fast = cli({"--yes", "write", "--fast", "prog.hex"});
        ASSERT_EQ(fast.exit, 0) << fast.err;
        const RunResult again = cli({"--yes", "write", "--fast", "prog.hex"});
        ASSERT_EQ(again.exit, 0) << again.err;
        EXPECT_NE(again.err.find("programmed 0 words and 0 cells"), std::string::npos) << again.err;
        const RunResult read = cli({"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        const DeviceEntry& row = builtInDevices()[static_cast<size_t>(chip.device)];
        EXPECT_EQ(expectSameContents(dir.file("prog.hex"), dir.file("back.hex"), row.layout),
                  2 * (1 + 6 + 1) + 2 * 5 + row.dataBytes);
        EXPECT_EQ(rig.stop(), 0);
    }
}

}  // namespace
}  // namespace burnet::cli::test
