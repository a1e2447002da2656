// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli and the chips of the row family, run as a program on the
// emulated adapter: a gpasm program for each (code to the last word, ID
// words, configuration word, every EEPROM cell) written, verified and read
// back identically by the Write and by write --fast; the read-back runs in
// gpsim as gpasm's output does; a one-word change rewrites one row (or the
// rows of its erase row that hold words, on the chips whose write does not
// erase) and leaves the row's other words and the rest of the chip as they
// were.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "support/Assembler.h"
#include "support/HexContents.h"
#include "support/RowChips.h"

namespace burnet::cli::test {
namespace {

using burnet::test::kRowChips;
using burnet::test::kTestVoltageChips;
using burnet::test::RowChip;
using burnet::test::rowChipRow;

// The shipped row chips and the 16F88x at the emulated adapter's 13 V.
std::vector<RowChip> everyRowChip() {
    std::vector<RowChip> chips(std::begin(kRowChips), std::end(kRowChips));
    chips.insert(chips.end(), std::begin(kTestVoltageChips), std::end(kTestVoltageChips));
    return chips;
}

class RowChipsCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (!burnet::test::gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        ASSERT_TRUE(dir_.ok());
        std::filesystem::create_directories(dir_.file("config/burnet/chips"));
        writeBytes(dir_.file("config/burnet/chips/test-voltage.toml"),
                   burnet::test::kTestVoltageChipFile);
    }

    RunResult cli(const RowChip& chip, std::vector<std::string> args) {
        const std::vector<std::string> on = {"--device", chip.name, "--port",
                                             std::string("sim:chip.bin,") + chip.name};
        args.insert(args.begin(), on.begin(), on.end());
        return runCliProgram(
            args, dir_.path(),
            {{"XDG_CONFIG_HOME", dir_.file("config")}, {"XDG_STATE_HOME", dir_.file("state")}});
    }

    burnet::test::HexContents contents(const RowChip& chip, const std::string& file) {
        return burnet::test::hexContents(dir_.file(file), rowChipRow(chip).layout);
    }

    // Every byte wanted names reads back alike from the chip.
    void expectReadBack(const RowChip& chip, const burnet::test::HexContents& wanted,
                        const char* after) {
        SCOPED_TRACE(after);
        const RunResult read = cli(chip, {"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        const burnet::test::HexContents back = contents(chip, "back.hex");
        for (const auto& [offset, value] : wanted) {
            const auto at = back.find(offset);
            ASSERT_NE(at, back.end()) << "image byte 0x" << std::hex << offset;
            EXPECT_EQ(at->second, value) << "image byte 0x" << std::hex << offset;
        }
    }

    TempDir dir_;
};

TEST_F(RowChipsCli, AProgramIsWrittenVerifiedAndReadBackByTheWriteAndByWriteFast) {
    for (const RowChip& chip : everyRowChip()) {
        SCOPED_TRACE(chip.name);
        std::filesystem::remove(dir_.file("chip.bin"));
        const DeviceEntry& row = rowChipRow(chip);
        ASSERT_TRUE(burnet::test::assembleRowChip(chip, 0x55, dir_.file("prog.hex")));
        const burnet::test::HexContents wanted = contents(chip, "prog.hex");
        // The last program word, both configuration bytes and the last cell
        // are among the bytes the program names.
        ASSERT_TRUE(wanted.count(row.layout.codeOffset(row.codeWords - 1)));
        ASSERT_TRUE(wanted.count(row.layout.dataOffset(row.dataBytes - 1)));
        const size_t config = row.layout.configOffset(kConfigWordAddress);
        ASSERT_EQ(wanted.at(config) * 256 + wanted.at(config + 1), chip.configWord);
        if (chip.config2 != nullptr) {
            const size_t second = row.layout.configOffset(kConfigWordAddress + 1);
            ASSERT_EQ(wanted.at(second) * 256 + wanted.at(second + 1), chip.configWord2);
        }

        const RunResult written = cli(chip, {"--yes", "write", "prog.hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        EXPECT_EQ(cli(chip, {"verify", "prog.hex"}).exit, 0);
        expectReadBack(chip, wanted, "the Write");

        ASSERT_EQ(cli(chip, {"--yes", "erase"}).exit, 0);
        const RunResult blank = cli(chip, {"read", "blank.hex"});
        ASSERT_EQ(blank.exit, 0) << blank.err;
        EXPECT_EQ(contents(chip, "blank.hex").at(row.layout.codeOffset(0x10)), 0x3F);

        const RunResult fast = cli(chip, {"--yes", "write", "--fast", "prog.hex"});
        ASSERT_EQ(fast.exit, 0) << fast.err;
        EXPECT_EQ(cli(chip, {"verify", "prog.hex"}).exit, 0);
        expectReadBack(chip, wanted, "write --fast");
    }
}

// What gpsim leaves in register 0x20 after 2000 cycles of a HEX file; empty
// when it does not run it.
std::string registerAfterRunning(const std::string& dir, const RowChip& chip,
                                 const std::string& hex) {
    const std::string script = dir + "/run.stc";
    writeBytes(script, "break c 2000\nrun\nreg(0x20)\nquit\n");
    const std::string out = dir + "/gpsim.out";
    const std::string command = "cd '" + dir + "' && gpsim -i -p " + chip.processor + " -c '" +
                                script + "' '" + hex + "' > '" + out + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        return "";
    }
    const std::string text = readBytes(out);
    const size_t at = text.find("] = $");
    return at == std::string::npos ? "" : text.substr(at + 5, 2);
}

TEST_F(RowChipsCli, TheReadBackRunsInGpsimAsTheAssemblersOutputDoes) {
    if (std::system("command -v gpsim >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gpsim is not installed";
    }
    for (const RowChip& chip : everyRowChip()) {
        SCOPED_TRACE(chip.name);
        std::filesystem::remove(dir_.file("chip.bin"));
        ASSERT_TRUE(burnet::test::assembleRowChip(chip, 0x5A, dir_.file("prog.hex")));
        ASSERT_EQ(cli(chip, {"--yes", "write", "prog.hex"}).exit, 0);
        ASSERT_EQ(cli(chip, {"read", "back.hex"}).exit, 0);
        EXPECT_EQ(registerAfterRunning(dir_.path(), chip, "prog.hex"), "5a");
        EXPECT_EQ(registerAfterRunning(dir_.path(), chip, "back.hex"), "5a");
    }
}

// An INHX8M record of one program word.
std::string oneWordHex(uint32_t address, uint16_t word) {
    const unsigned at = address * 2;
    const unsigned bytes[] = {2, (at >> 8) & 0xFF, at & 0xFF,
                              0, word & 0xFFu,     static_cast<unsigned>(word >> 8)};
    unsigned sum = 0;
    char text[64];
    int n = std::snprintf(text, sizeof text, ":");
    for (const unsigned b : bytes) {
        sum += b;
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02X", b);
    }
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02X\n:00000001FF\n",
                  (0x100 - (sum & 0xFF)) & 0xFF);
    return text;
}

TEST_F(RowChipsCli, AOneWordChangeRewritesOneRowAndLeavesTheRest) {
    for (const RowChip& chip : everyRowChip()) {
        SCOPED_TRACE(chip.name);
        std::filesystem::remove(dir_.file("chip.bin"));
        const DeviceEntry& row = rowChipRow(chip);
        ASSERT_TRUE(burnet::test::assembleRowChip(chip, 0x55, dir_.file("prog.hex")));
        ASSERT_EQ(cli(chip, {"--yes", "write", "prog.hex"}).exit, 0);
        // The movlw at 0x10, in a row with the program's other words.
        writeBytes(dir_.file("one.hex"), oneWordHex(0x10, 0x30AA));
        const RunResult fast = cli(chip, {"--yes", "write", "--fast", "one.hex"});
        ASSERT_EQ(fast.exit, 0) << fast.err;
        EXPECT_NE(fast.err.find("programmed 1 word and 0 cells"), std::string::npos) << fast.err;
        // A row that erases itself first goes alone; where the write does
        // not erase, its erase row goes, and with it the row of the goto at
        // 0 written back when the erase row (32 words) holds it too.
        const char* rows = row.rows.eraseWords > 0x10 ? "(2 rows written)" : "(1 row written)";
        EXPECT_NE(fast.err.find(rows), std::string::npos) << fast.err;
        burnet::test::HexContents wanted = contents(chip, "prog.hex");
        wanted[row.layout.codeOffset(0x10)] = 0x30;
        wanted[row.layout.codeOffset(0x10) + 1] = 0xAA;
        expectReadBack(chip, wanted, "the one-word write --fast");
    }
}

// The 16F88x themselves take VPP 10-12 V: the emulated adapter, which
// makes 13 V, is refused before any chip work, and the chip is untouched.
TEST_F(RowChipsCli, A16F88xIsRefusedAtThePrinterPortAdaptersThirteenVolts) {
    const RowChip& chip = kTestVoltageChips[1];
    ASSERT_TRUE(burnet::test::assembleRowChip(chip, 0x55, dir_.file("prog.hex")));
    const RowChip real{"16F887", "p16f887", chip.config, chip.configWord, 8};
    const RunResult written = cli(real, {"--yes", "write", "prog.hex"});
    EXPECT_NE(written.exit, 0);
    EXPECT_NE(written.err.find("The chip needs a VPP of 11.0 V"), std::string::npos) << written.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("chip.bin")));
}

}  // namespace
}  // namespace burnet::cli::test
