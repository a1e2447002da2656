// SPDX-License-Identifier: GPL-3.0-or-later
// The user's own chip files, through burnet-cli as a program: a chip added
// by a file is listed, emulated and programmed with no rebuild; chips
// --check shows each fault of a file with its line and changes nothing; a
// broken file costs its own chips only.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "CliTestSupport.h"
#include "chip/chipfile/LoadedChips.h"
#include "support/AssembledChips.h"
#include "support/Assembler.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

// The shipped stanza of a chip, whole: from its [[chip]] to the next.
std::string shippedStanza(const std::string& part) {
    const std::string text = readBytes(shippedChipFolder() + "/midrange.toml");
    const size_t name = text.find("name = \"" + part + "\"");
    const size_t start = text.rfind("[[chip]]", name);
    const size_t end = text.find("[[chip]]", name);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void replaceLine(std::string& text, const std::string& key, const std::string& line) {
    const size_t at = text.find("\n" + key + " = ");
    ASSERT_NE(at, std::string::npos) << key;
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
}

// The 16F628A's table copied under a new name: the 16F627A's stanza, which
// the 16F628A's starts from, with the 16F628A's own lines.
std::string copiedPic16F628A(const std::string& name) {
    std::string text = shippedStanza("PIC16F627A");
    replaceLine(text, "name", "name = \"" + name + "\"");
    replaceLine(text, "program_words", "program_words = 2048");
    const std::string own = shippedStanza("PIC16F628A");
    const size_t id = own.find("device_id = ");
    replaceLine(text, "device_id", own.substr(id, own.find('\n', id) - id));
    return text;
}

class UserChips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_.ok());
        ASSERT_TRUE(config_.ok());
        std::filesystem::create_directories(chips());
    }
    std::string chips() const { return config_.file("burnet/chips"); }
    RunResult cli(const std::vector<std::string>& args) {
        return runCliProgram(args, work_.path(), {{"XDG_CONFIG_HOME", config_.path()}});
    }
    TempDir work_;
    TempDir config_;
};

struct AddedChip {
    const char* how;
    std::string text;
};

TEST_F(UserChips, AChipOfAUserFileIsListedEmulatedWrittenVerifiedAndReadBack) {
    if (!burnet::test::gpasmInstalled()) {
        GTEST_SKIP() << "gpasm (package gputils) is not installed";
    }
    const burnet::test::AssembledChip& pic16F628A = burnet::test::kAssembledChips[5];
    const AddedChip cases[] = {
        {"a copy of the table", copiedPic16F628A("PIC16F628A-X")},
        {"a stanza like the shipped one",
         "[[chip]]\nname = \"PIC16F628A-X\"\nlike = \"PIC16F628A\"\n"},
    };
    for (const AddedChip& c : cases) {
        SCOPED_TRACE(c.how);
        writeBytes(chips() + "/mine.toml", c.text);
        std::filesystem::remove(work_.file("chip.bin"));
        const RunResult listed = cli({"chips"});
        ASSERT_EQ(listed.exit, 0) << listed.err;
        EXPECT_NE(listed.out.find("16F628A-X  PIC16F62xA  2048   128    0x1060     " + chips() +
                                  "/mine.toml (yours)\n"),
                  std::string::npos)
            << listed.out;
        EXPECT_EQ(listed.err, "");

        ASSERT_TRUE(burnet::test::assembleFor(pic16F628A, 0x55, work_.file("prog.hex")));
        const std::vector<std::string> on = {"--device", "16F628A-X", "--port",
                                             "sim:chip.bin,16F628A-X"};
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), on.begin(), on.end());
            return cli(args);
        };
        const RunResult written = run({"--yes", "write", "prog.hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        EXPECT_NE(written.err.find("verified 2048 program words, 5 configuration words, 128 "
                                   "EEPROM cells"),
                  std::string::npos)
            << written.err;
        EXPECT_EQ(run({"verify", "prog.hex"}).exit, 0);
        const RunResult read = run({"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        // Every byte the program names reads back alike.
        const ImageLayout layout = packedLayout(2048, 128);
        const burnet::test::HexContents wanted =
            burnet::test::hexContents(work_.file("prog.hex"), layout);
        const burnet::test::HexContents found =
            burnet::test::hexContents(work_.file("back.hex"), layout);
        EXPECT_EQ(wanted.size(), 2 * (1 + 6 + 1) + 2 * 5 + 128u);
        for (const auto& [offset, value] : wanted) {
            const auto at = found.find(offset);
            ASSERT_NE(at, found.end()) << "image byte 0x" << std::hex << offset;
            EXPECT_EQ(at->second, value) << "image byte 0x" << std::hex << offset;
        }
        // The emulated chip's file names the chip it holds.
        const RunResult asOther =
            cli({"--device", "16F628A", "--port", "sim:chip.bin,16F628A", "verify", "prog.hex"});
        EXPECT_NE(asOther.exit, 0);
        EXPECT_NE(asOther.err.find("holds an emulated PIC 16F628A-X"), std::string::npos)
            << asOther.err;
    }
}

TEST_F(UserChips, AUserChipOfAShippedNameTakesItsPlaceAndIsMarked) {
    writeBytes(chips() + "/mine.toml",
               "[[chip]]\nname = \"PIC16F84\"\nlike = \"PIC16F84\"\nprogram_words = 512\n");
    const RunResult listed = cli({"chips"});
    ASSERT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.out.find("16F84    PIC16F8X    512    64     none       " + chips() +
                              "/mine.toml (yours, in place of the shipped one)\n"),
              std::string::npos)
        << listed.out;
    // Still second in the list, before the 16F83.
    EXPECT_LT(listed.out.find("16F84 "), listed.out.find("16F83 "));
}

TEST_F(UserChips, AnAliasNamesTheChipForTheDeviceAndTheEmulatedChip) {
    writeBytes(chips() + "/mine.toml",
               "[[chip]]\nname = \"PIC16F84-Z\"\nlike = \"PIC16F84A\"\n"
               "aliases = [\"16F84Z\"]\n");
    const RunResult dump = cli({"--device", "16f84z", "--port", "sim:chip.bin,16f84z", "dump"});
    EXPECT_EQ(dump.exit, 0) << dump.err;
    EXPECT_NE(dump.err.find("PIC 16F84-Z"), std::string::npos) << dump.err;
}

struct BrokenFile {
    const char* what;
    std::string text;
    int line;
    const char* fault;
};

const std::string kGoodStart = "[[chip]]\nname = \"PIC16F628A-Y\"\nlike = \"PIC16F628A\"\n";

TEST_F(UserChips, CheckTellsEachFaultWithItsLineAndChangesNothing) {
    const BrokenFile cases[] = {
        {"not TOML", "[[chip]]\nname = \"PIC16F628A-Y\n", 2, "not TOML"},
        {"an unknown family", kGoodStart + "family = \"PIC18F\"\n", 4,
         "unknown family \"PIC18F\" (PIC16F8X, PIC16F62xA, PIC12F675, PIC16F6XX, Rows or "
         "Enhanced)"},
        {"a field outside the word",
         kGoodStart + "fields = [\n  { name = \"X\", key = \"x\", meaning = \"x\", mask = "
                      "0x4000, on = 0 },\n]\n",
         5, "\"mask\" 0x4000 is outside the word (0x3FFF)"},
        {"overlapping fields",
         kGoodStart +
             "fields = [\n  { name = \"A\", key = \"a\", meaning = \"a\", mask = 0x0003, on = 0 "
             "},\n  { name = \"B\", key = \"b\", meaning = \"b\", mask = 0x0002, on = 0 },\n]\n",
         6, "the field's bits 0x0002 overlap another field's"},
        {"more program words than any chip's image holds", kGoodStart + "program_words = 9000\n", 4,
         "\"program_words\" is 9000, outside 1 to 8192"},
        {"a field's bits the word does not implement",
         kGoodStart + "config_word = { address = 0x2007, implemented = 0x01FF }\n", 4,
         "the configuration fields hold bits 0x2000 that \"implemented\" leaves out"},
        {"a figure without its source", kGoodStart + "word_cycle = { ms = 3 }\n", 4,
         "\"word_cycle\" has no source"},
        {"a duplicate name", kGoodStart + kGoodStart, 4,
         "a duplicate name: PIC16F628A-Y stands twice in this file"},
        {"an unknown key", kGoodStart + "word_wait = 3\n", 4, "unknown key \"word_wait\""},
        {"a like of no chip", "[[chip]]\nname = \"PIC16F628A-Y\"\nlike = \"PIC16F999\"\n", 3,
         "\"like\" names no chip read before this one"},
        {"the enhanced family's figures on a chip of another family",
         kGoodStart + "enhanced = { row_words = 16 }\n", 4,
         "\"enhanced\" belongs to the family Enhanced"},
        {"an enhanced chip whose row is no whole number of latches",
         "[[chip]]\nname = \"PIC16F1847-Y\"\nlike = \"PIC16F1847\"\n"
         "enhanced = { program_words_source = \"x\", data_cells_source = \"x\", fields_source = "
         "\"x\", row_words = 24, latch_words = 8, row_documented = false, row_source = \"x\", "
         "program_us = 2500, config_us = 5000, cell_us = 5000, bulk_erase_us = 5000, row_erase_us "
         "= 2500, cycles_source = \"x\", emulated_calibration = [0x1E30, 0x3F5B], "
         "emulated_revision = 1 }\n",
         4, "\"row_words\" is not a power of two of whole \"latch_words\""},
        {"a calibration of nothing", kGoodStart + "calibration = { source = \"x\" }\n", 4,
         "\"calibration\" names no OSCCAL, config_bits or word"},
        {"an emulated OSCCAL that is no RETLW",
         kGoodStart + "calibration = { osccal = true, source = \"x\" }\n" +
             "emulated_calibration = { osccal = 0x0000 }\n",
         5, "\"osccal\" is not a RETLW (0x34NN)"},
    };
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = work_.file("broken.toml");
        writeBytes(file, c.text);
        const RunResult checked = cli({"chips", "--check", file});
        EXPECT_EQ(checked.exit, 1) << checked.out << checked.err;
        EXPECT_NE(checked.out.find("FILE:LINE"), std::string::npos) << checked.out;
        EXPECT_NE(checked.out.find(file + ":" + std::to_string(c.line) + " "), std::string::npos)
            << checked.out;
        EXPECT_NE(checked.out.find(c.fault), std::string::npos) << checked.out;
        EXPECT_EQ(readBytes(file), c.text);
    }
    // A good file passes; with no FILE, the user's folder is checked.
    writeBytes(work_.file("good.toml"), kGoodStart);
    const RunResult good = cli({"chips", "--check", work_.file("good.toml")});
    EXPECT_EQ(good.exit, 0) << good.out;
    EXPECT_EQ(good.out, work_.file("good.toml") + ": no faults\n");
    // A file may start a chip like one of a file read before it.
    writeBytes(chips() + "/a.toml", kGoodStart);
    writeBytes(chips() + "/b.toml", kGoodStart + "family = \"PIC18F\"\n");
    writeBytes(chips() + "/c.toml", "[[chip]]\nname = \"PIC16F628A-Z\"\nlike = \"PIC16F628A-Y\"\n");
    const RunResult folder = cli({"chips", "--check"});
    EXPECT_EQ(folder.exit, 1);
    EXPECT_NE(folder.out.find(chips() + "/b.toml:4 "), std::string::npos) << folder.out;
    EXPECT_NE(folder.out.find(chips() + "/a.toml: no faults\n"), std::string::npos) << folder.out;
    EXPECT_NE(folder.out.find(chips() + "/c.toml: no faults\n"), std::string::npos) << folder.out;
}

TEST_F(UserChips, ABrokenUserFileCostsItsOwnChipsAndTheShippedOnesServe) {
    writeBytes(chips() + "/broken.toml", kGoodStart + "family = \"PIC18F\"\n");
    writeBytes(chips() + "/good.toml", "[[chip]]\nname = \"PIC16F84-Z\"\nlike = \"PIC16F84\"\n");
    const RunResult listed = cli({"chips"});
    ASSERT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.out.find("16F84-Z "), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("\n16F628A-Y "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("left out: " + chips() +
                              "/broken.toml:4: PIC16F628A-Y: unknown "
                              "family"),
              std::string::npos)
        << listed.out;

    writeBytes(work_.file("prog.hex"), ":0200000080304E\n:00000001FF\n");
    const RunResult written =
        cli({"--device", "16F84", "--port", "sim:chip.bin", "--yes", "write", "prog.hex"});
    EXPECT_EQ(written.exit, 0) << written.err;
    const std::string line = "burnet-cli: " + chips() + "/broken.toml:4: ";
    ASSERT_NE(written.err.find(line), std::string::npos) << written.err;
    EXPECT_EQ(written.err.find(line, written.err.find(line) + 1), std::string::npos) << written.err;
    const RunResult unknown = cli({"--device", "16F628A-Y", "dump", "prog.hex"});
    EXPECT_EQ(unknown.exit, 2);
}

}  // namespace
}  // namespace burnet::cli::test
