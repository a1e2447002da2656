// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli on the chips of the row family through the programmer board's
// firmware in simavr: a gpasm program (code to the last word, ID words, the
// configuration word, every EEPROM cell) written by the Write in the
// board's row frames, verified and read back identically, then changed by
// write --fast, at high voltage with RB3 held low and with --lvp (PGM high
// on RB3).

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "ServedProgram.h"
#include "support/Assembler.h"
#include "support/HexContents.h"
#include "support/RowChips.h"

namespace burnet::cli::test {
namespace {

using burnet::test::RowChip;

struct Case {
    const char* name;
    bool lowVoltage;
};

// The 16F887 takes VPP 10-12 V: the board enters it at its 11 V level.
constexpr Case kCases[] = {
    {"16F819", false},  {"16F819", true},  {"16F88", false},  {"16F88", true},
    {"16F877A", false}, {"16F877A", true}, {"16F887", false}, {"16F887", true},
};

// The chip's program with LVP left set, as the chip leaves the factory, for
// the entry by RB3.
std::string withLvpOn(const char* config) {
    std::string text = config;
    const size_t at = text.find("_LVP_OFF");
    return at == std::string::npos ? text : text.replace(at, 8, "_LVP_ON");
}

class RowChipsFirmware : public ::testing::TestWithParam<Case> {};

TEST_P(RowChipsFirmware, WrittenVerifiedAndReadBackThroughTheBoard) {
    if (!burnet::test::gpasmInstalled()) {
        GTEST_SKIP() << "gpasm (package gputils) is not installed";
    }
    const Case& c = GetParam();
    const std::optional<RowChip> known = burnet::test::shippedRowChip(c.name);
    ASSERT_TRUE(known.has_value());
    const std::string config = c.lowVoltage ? withLvpOn(known->config) : known->config;
    RowChip chip = *known;
    chip.config = config.c_str();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(burnet::test::assembleRowChip(chip, 0x55, dir.file("prog.hex")));
    ServedProgram rig(BURNET_FIRMWARE_RIG, dir.path(), {"--chip", c.name});
    ASSERT_FALSE(rig.slavePath().empty());
    const std::map<std::string, std::string> env = {{"BURNET_COM3", rig.slavePath()}};
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "com3", "--device", c.name});
        if (c.lowVoltage) {
            args.insert(args.begin(), "--lvp");
        }
        return runCliProgram(args, dir.path(), env);
    };
    const RunResult written = cli({"--yes", "write", "prog.hex"});
    ASSERT_EQ(written.exit, 0) << written.err;
    EXPECT_EQ(written.err.find("no row frames"), std::string::npos) << written.err;
    const RunResult verified = cli({"verify", "prog.hex"});
    EXPECT_EQ(verified.exit, 0) << verified.err;
    const RunResult read = cli({"read", "back.hex"});
    ASSERT_EQ(read.exit, 0) << read.err;
    const auto& layout = burnet::test::rowChipRow(chip).layout;
    const burnet::test::HexContents wanted =
        burnet::test::hexContents(dir.file("prog.hex"), layout);
    const burnet::test::HexContents back = burnet::test::hexContents(dir.file("back.hex"), layout);
    for (const auto& [offset, value] : wanted) {
        const auto at = back.find(offset);
        ASSERT_NE(at, back.end()) << "image byte 0x" << std::hex << offset;
        EXPECT_EQ(at->second, value) << "image byte 0x" << std::hex << offset;
    }
    // write --fast of a program whose literal changed: its row rewritten
    // in a row frame, the chip read in the board's read blocks before and
    // after.
    ASSERT_TRUE(burnet::test::assembleRowChip(chip, 0x66, dir.file("changed.hex")));
    const RunResult fast = cli({"--yes", "write", "--fast", "changed.hex"});
    ASSERT_EQ(fast.exit, 0) << fast.err;
    const RunResult again = cli({"verify", "changed.hex"});
    EXPECT_EQ(again.exit, 0) << again.err;
    // The rig's exit status: no timing violation of the emulated chip.
    EXPECT_EQ(rig.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, RowChipsFirmware, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             return std::string(info.param.name) +
                                    (info.param.lowVoltage ? "AtLowVoltage" : "AtHighVoltage");
                         });

}  // namespace
}  // namespace burnet::cli::test
