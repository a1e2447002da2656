// SPDX-License-Identifier: GPL-3.0-or-later
// Chips of two configuration words through burnet-cli and the emulated
// chip: both words written, verified and read back, at 0x2007/0x2008 in an
// INHX8M file and at 0x8007/0x8008 with the cells at 0xF000 in an INHX32
// file; the second word's difference is found by verify.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "support/HexContents.h"
#include "support/HexTestSupport.h"

namespace burnet::cli::test {
namespace {

struct TwoWordChip {
    const char* name;
    uint32_t base;      // of the configuration memory
    uint32_t cellBase;  // where the file holds cell 0, as a word address
};

constexpr TwoWordChip kChips[] = {
    {"16F628A-V", 0x2000, 0x2100},
    {"16F628A-W", 0x8000, 0xF000},
};

constexpr uint16_t kFirstWord = 0x3F30;
constexpr uint16_t kSecondWord = 0x3FFD;
constexpr uint32_t kCells = 128;

void put(std::map<uint32_t, uint8_t>& bytes, uint32_t wordAddress, uint16_t word) {
    bytes[2 * wordAddress] = static_cast<uint8_t>(word & 0xFF);
    bytes[2 * wordAddress + 1] = static_cast<uint8_t>(word >> 8);
}

// A program of 16 words, four ID words, both configuration words and every
// cell, as an assembler writes it: INHX32, its upper addresses in type-04
// records, where the chip's addresses go past 64 KB.
std::string programFor(const TwoWordChip& chip, uint16_t second) {
    std::map<uint32_t, uint8_t> bytes;
    for (uint32_t w = 0; w < 16; ++w) {
        put(bytes, w, static_cast<uint16_t>(0x3000 + w * 3));
    }
    for (uint32_t k = 0; k < 4; ++k) {
        put(bytes, chip.base + k, static_cast<uint16_t>(0x0A + k));
    }
    put(bytes, chip.base + 7, kFirstWord);
    put(bytes, chip.base + 8, second);
    for (uint32_t c = 0; c < kCells; ++c) {
        put(bytes, chip.cellBase + c, static_cast<uint8_t>(c * 5 + 1));
    }
    std::string text;
    uint32_t upper = 0x10000;
    for (const auto& [address, value] : bytes) {
        if (chip.base >= 0x8000 && address >> 16 != upper) {
            upper = address >> 16;
            text += burnet::test::hexRecord(0, 0x04, {0, static_cast<uint8_t>(upper)}) + "\n";
        }
        text += burnet::test::hexRecord(address & 0xFFFF, 0x00, {value}) + "\n";
    }
    return text + ":00000001FF\n";
}

class TwoWordChips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_.ok());
        ASSERT_TRUE(config_.ok());
        std::filesystem::create_directories(config_.file("burnet/chips"));
        std::filesystem::copy_file(std::string(BURNET_SUPPORT_FIXTURES) + "/chips/two-words.toml",
                                   config_.file("burnet/chips/two-words.toml"));
    }
    RunResult cli(const TwoWordChip& chip, std::vector<std::string> args) {
        const std::vector<std::string> on = {"--device", chip.name, "--port",
                                             std::string("sim:chip.bin,") + chip.name};
        args.insert(args.begin(), on.begin(), on.end());
        return runCliProgram(args, work_.path(), {{"XDG_CONFIG_HOME", config_.path()}});
    }
    TempDir work_;
    TempDir config_;
};

TEST_F(TwoWordChips, BothWordsAreWrittenVerifiedAndReadBackInTheFileKindOfTheChip) {
    for (const TwoWordChip& chip : kChips) {
        SCOPED_TRACE(chip.name);
        std::filesystem::remove(work_.file("chip.bin"));
        writeBytes(work_.file("prog.hex"), programFor(chip, kSecondWord));
        const RunResult written = cli(chip, {"--yes", "write", "prog.hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        EXPECT_NE(written.err.find("6 configuration words"), std::string::npos) << written.err;
        const RunResult verified = cli(chip, {"verify", "prog.hex"});
        EXPECT_EQ(verified.exit, 0) << verified.err;

        // The emulated chip kept the second word: a file that differs there alone differs.
        writeBytes(work_.file("other.hex"), programFor(chip, 0x3FFE));
        const RunResult other = cli(chip, {"verify", "other.hex"});
        EXPECT_NE(other.exit, 0);
        char line[64];
        std::snprintf(line, sizeof line, "0x%04X: file 0x3FFE, chip 0x3FFD", chip.base + 8);
        EXPECT_NE(other.out.find(line), std::string::npos) << other.out << other.err;

        // write --fast brings the second word alone to the file's.
        const RunResult fast = cli(chip, {"--yes", "write", "--fast", "other.hex"});
        ASSERT_EQ(fast.exit, 0) << fast.err;
        EXPECT_EQ(cli(chip, {"verify", "other.hex"}).exit, 0);
        ASSERT_EQ(cli(chip, {"--yes", "write", "--fast", "prog.hex"}).exit, 0);

        const RunResult read = cli(chip, {"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        const std::string back = readBytes(work_.file("back.hex"));
        const bool extended = chip.base >= 0x8000;
        EXPECT_EQ(back.rfind(":020000040000FA\r\n", 0) == 0, extended) << back.substr(0, 40);
        EXPECT_EQ(back.find(":020000040001F9\r\n") != std::string::npos, extended);
        const ImageLayout layout =
            packedLayout(2048, kCells, chip.base, chip.cellBase, chip.base + 6);
        const burnet::test::HexContents wanted =
            burnet::test::hexContents(work_.file("prog.hex"), layout);
        const burnet::test::HexContents found =
            burnet::test::hexContents(work_.file("back.hex"), layout);
        ASSERT_EQ(wanted.size(), 2 * 16 + 2 * 4 + 2 * 2 + kCells);
        for (const auto& [offset, value] : wanted) {
            const auto at = found.find(offset);
            ASSERT_NE(at, found.end()) << "image byte 0x" << std::hex << offset;
            EXPECT_EQ(at->second, value) << "image byte 0x" << std::hex << offset;
        }
    }
}

// config shows both words with their addresses and sets fields of either
// in one list, in the file's own kind (INHX32 past 64 KB).
TEST_F(TwoWordChips, ConfigShowsAndSetsTheFieldsOfBothWords) {
    for (const TwoWordChip& chip : kChips) {
        SCOPED_TRACE(chip.name);
        writeBytes(work_.file("prog.hex"), programFor(chip, kSecondWord));
        const RunResult shown = cli(chip, {"config", "prog.hex"});
        ASSERT_EQ(shown.exit, 0) << shown.err;
        char first[96];
        char second[160];
        std::snprintf(first, sizeof first, "Configuration word 0x3F30 at 0x%04X (PIC %s)\n",
                      chip.base + 7, chip.name);
        std::snprintf(second, sizeof second,
                      "Configuration word 0x3FFD at 0x%04X\n  FCMEN       on  (fail-safe clock "
                      "monitor)\n  IESO        off",
                      chip.base + 8);
        EXPECT_NE(shown.out.find(first), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find(second), std::string::npos) << shown.out;

        const RunResult set =
            cli(chip, {"config", "prog.hex", "--set", "ieso=on,osc=XT,fcmen=off"});
        ASSERT_EQ(set.exit, 0) << set.err;
        const RunResult after = cli(chip, {"config", "prog.hex"});
        EXPECT_NE(after.out.find("Configuration word 0x3F21 at"), std::string::npos) << after.out;
        EXPECT_NE(after.out.find("Configuration word 0x3FFE at"), std::string::npos) << after.out;
        // The rest of the file reads as it did.
        const ImageLayout layout =
            packedLayout(2048, kCells, chip.base, chip.cellBase, chip.base + 6);
        EXPECT_EQ(burnet::test::hexContents(work_.file("prog.hex"), layout).size(),
                  2 * 16 + 2 * 4 + 2 * 2 + kCells);

        const RunResult unknown = cli(chip, {"config", "prog.hex", "--set", "mine=on"});
        EXPECT_NE(unknown.exit, 0);
        EXPECT_NE(unknown.err.find("cp=, fcmen=, ieso="), std::string::npos) << unknown.err;
    }
}

}  // namespace
}  // namespace burnet::cli::test
