// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli and every chip of the device list, run as a program: a program
// gpasm assembled for each (code up to the chip's last word, ID words,
// __config, EEPROM up to its last cell) written, verified, read back
// identically and changed with write --fast, on the emulated printer-port
// adapter; written fast and verified through the programmer board's firmware
// in simavr; and a protected PIC16F628A erased by its bulk erases.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "CliTestSupport.h"
#include "ServedProgram.h"
#include "chip/DeviceTable.h"
#include "support/AssembledChips.h"
#include "support/Assembler.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

using Chip = burnet::test::AssembledChip;
constexpr const auto& kChips = burnet::test::kAssembledChips;

bool assemble(const TempDir& dir, const Chip& chip, int literal, const std::string& name) {
    return burnet::test::assembleFor(chip, literal, dir.file(name));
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

class AssembledChipsCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (!burnet::test::gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
    }
};

TEST_F(AssembledChipsCli, AnAssembledProgramIsWrittenVerifiedReadBackAndChangedFast) {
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
        const int configWords = row.caps.deviceId != 0 ? 5 : 16;
        EXPECT_NE(
            written.err.find("verified " + std::to_string(row.codeWords) + " program words, " +
                             std::to_string(configWords) + " configuration words, " +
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
        char word[64];
        std::snprintf(word, sizeof word, "Configuration word 0x%04X (%s)", chip.configWord,
                      row.name);
        EXPECT_NE(config.out.find(word), std::string::npos) << config.out;
        const bool f62xA = chip.configWord == burnet::test::kPic16F62xAConfigWord;
        EXPECT_NE(config.out.find(f62xA ? "  oscillator  INTOSCIO\n" : "  oscillator  XT\n"),
                  std::string::npos)
            << config.out;
        if (f62xA) {
            EXPECT_NE(config.out.find("  BOREN       on  (brown-out reset)\n"), std::string::npos)
                << config.out;
        }

        // One literal changed: write --fast programs that word alone.
        ASSERT_TRUE(assemble(dir, chip, 0x66, "next.hex"));
        const RunResult fast = cli({"--yes", "write", "--fast", "next.hex"});
        ASSERT_EQ(fast.exit, 0) << fast.err;
        EXPECT_NE(fast.err.find("programmed 1 word and 0 cells"), std::string::npos) << fast.err;
        EXPECT_EQ(cli({"verify", "next.hex"}).exit, 0);
        EXPECT_EQ(cli({"verify", "prog.hex"}).exit, 1);
    }
}

// A 16F62xA that reads its configuration word's unimplemented bits as 0, as
// the data sheet has them (sim:...,config0): written, verified, read back and
// changed fast as the one that reads them as 1.
TEST_F(AssembledChipsCli, A16F62xAReadingItsUnimplementedBitsAsZeroIsWrittenAndVerified) {
    for (const Chip* chip = burnet::test::kPic16F62xAChips; chip != std::end(kChips); ++chip) {
        SCOPED_TRACE(chip->name);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(assemble(dir, *chip, 0x55, "prog.hex"));
        ASSERT_TRUE(assemble(dir, *chip, 0x66, "next.hex"));
        const std::vector<std::string> on = {
            "--device", chip->name, "--port",
            std::string("sim:chip.bin,") + chip->name + ",config0"};
        auto cli = [&](std::vector<std::string> args) {
            args.insert(args.begin(), on.begin(), on.end());
            return runCliProgram(args, dir.path());
        };
        const RunResult written = cli({"--yes", "write", "prog.hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        const RunResult verified = cli({"verify", "prog.hex"});
        EXPECT_EQ(verified.exit, 0) << verified.out << verified.err;
        // The chip holds the word with bits 12-9 clear (its file keeps the
        // configuration word after the program words and seven ID slots).
        const DeviceEntry& row = builtInDevices()[static_cast<size_t>(chip->device)];
        const std::string file = readBytes(dir.file("chip.bin"));
        const size_t at = 16 + 2 * row.codeWords + 2 * 7;
        ASSERT_GT(file.size(), at + 1);
        EXPECT_EQ(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8,
                  burnet::test::kPic16F62xAConfigWord & 0x21FF);
        const RunResult read = cli({"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        EXPECT_EQ(read.err.find("warning"), std::string::npos) << read.err;
        const RunResult fast = cli({"--yes", "write", "--fast", "next.hex"});
        ASSERT_EQ(fast.exit, 0) << fast.err;
        EXPECT_NE(fast.err.find("programmed 1 word and 0 cells"), std::string::npos) << fast.err;
        EXPECT_EQ(cli({"verify", "next.hex"}).exit, 0);
    }
}

// The first write of a chip that was written as another program, protected:
// the bulk erases lift the protection, and the program reads back.
TEST_F(AssembledChipsCli, AProtectedPic16F628AIsErasedAndWritten) {
    const Chip& chip = kChips[5];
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

// Through the firmware of the programmer board in simavr, one chip a test so
// that they run side by side: each chip's program written fast and verified
// (the board enters the PIC16F627A, 16F628A and 16F648A with VPP before VDD,
// the first chips with VDD first). The 16F62xA programs are also read back;
// the first chips' whole images are read back through the firmware in
// FirmwareRigTest. Every step reads or writes only what the program names or
// one pass over the chip: no whole write.
class AssembledChipsRig : public AssembledChipsCli, public ::testing::WithParamInterface<int> {};

TEST_P(AssembledChipsRig, ThroughTheFirmware) {
    const Chip& chip = kChips[GetParam()];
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
    const RunResult verified = cli({"verify", "prog.hex"});
    EXPECT_EQ(verified.exit, 0) << verified.err;
    EXPECT_NE(verified.err.find("the chip holds every location of prog.hex"), std::string::npos)
        << verified.err;
    if (chip.configWord == burnet::test::kPic16F62xAConfigWord) {
        const RunResult read = cli({"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        const DeviceEntry& row = builtInDevices()[static_cast<size_t>(chip.device)];
        EXPECT_EQ(expectSameContents(dir.file("prog.hex"), dir.file("back.hex"), row.layout),
                  2 * (1 + 6 + 1) + 2 * 5 + row.dataBytes);
    }
    EXPECT_EQ(rig.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, AssembledChipsRig,
                         ::testing::Range(0, static_cast<int>(std::size(kChips))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("PIC") + kChips[info.param].name;
                         });

}  // namespace
}  // namespace burnet::cli::test
