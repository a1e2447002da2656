// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli and the chips with a factory calibration, run as a program on
// the emulated adapter: a gpasm program for each written, verified and read
// back identically; a Write, an Erase and a write --fast leave the chip's
// OSCCAL word, BG bits and calibration word as the factory left them; a
// file's OSCCAL goes in only with --overwrite-calibration; every value read
// is in the calibration log; a chip that lost its OSCCAL is stopped before
// anything is written, until --osccal gives one.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "ServedProgram.h"
#include "support/Assembler.h"
#include "support/CalibratedChips.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

using Chip = burnet::test::CalibratedChip;
constexpr const auto& kChips = burnet::test::kCalibratedChips;
using burnet::test::calibratedRow;

std::string hex4(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

class CalibratedChipsCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (!burnet::test::gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        ASSERT_TRUE(dir_.ok());
    }

    RunResult cli(const Chip& chip, std::vector<std::string> args) {
        const std::vector<std::string> on = {"--device", chip.name, "--port",
                                             std::string("sim:chip.bin,") + chip.name};
        args.insert(args.begin(), on.begin(), on.end());
        return runCliProgram(args, dir_.path(), {{"XDG_STATE_HOME", dir_.file("state")}});
    }

    // The chip's image as a read gives it.
    burnet::test::HexContents readBack(const Chip& chip) {
        const RunResult read = cli(chip, {"read", "back.hex"});
        EXPECT_EQ(read.exit, 0) << read.err;
        return burnet::test::hexContents(dir_.file("back.hex"), calibratedRow(chip).layout);
    }

    std::vector<std::string> logLines(const Chip& chip) {
        const std::string text = readBytes(dir_.file("state/burnet/calibration.log"));
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos;
             start = end + 1, end = text.find('\n', start)) {
            const std::string line = text.substr(start, end - start);
            if (line.find(std::string("\tPIC ") + chip.name + "\t") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    TempDir dir_;
};

int32_t wordAt(const burnet::test::HexContents& image, size_t offset) {
    const auto high = image.find(offset);
    const auto low = image.find(offset + 1);
    if (high == image.end() || low == image.end()) {
        return -1;
    }
    return high->second * 256 + low->second;
}

std::string factoryText(const Chip& chip) {
    return chip.osccal >= 0 ? "OSCCAL " + hex4(chip.osccal) + ", BG " + hex4(chip.bg)
                            : "calibration word " + hex4(chip.word);
}

// The factory calibration as the chip holds it now: in the image a read
// gives (OSCCAL and BG) and as burnet-cli calibration reads it.
void expectFactoryCalibration(const Chip& chip, const burnet::test::HexContents& image,
                              const RunResult& shown, const char* after) {
    SCOPED_TRACE(after);
    const DeviceEntry& row = calibratedRow(chip);
    if (chip.osccal >= 0) {
        EXPECT_EQ(wordAt(image, row.layout.codeOffset(row.codeWords - 1)), chip.osccal);
        EXPECT_EQ(wordAt(image, row.layout.configOffset(0x2007)) & 0x3000, chip.bg);
    }
    EXPECT_EQ(shown.exit, 0) << shown.err;
    EXPECT_NE(
        shown.out.find("The PIC " + std::string(chip.name) + " holds " + factoryText(chip) + ".\n"),
        std::string::npos)
        << shown.out;
}

TEST_F(CalibratedChipsCli, AProgramIsWrittenReadBackAndTheCalibrationOutlivesEveryErase) {
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.name);
        std::filesystem::remove(dir_.file("chip.bin"));
        const DeviceEntry& row = calibratedRow(chip);
        ASSERT_TRUE(burnet::test::assembleCalibrated(chip, 0x55, dir_.file("prog.hex")));
        const RunResult written = cli(chip, {"--yes", "write", "prog.hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        if (chip.osccal >= 0) {
            EXPECT_NE(written.err.find("OSCCAL " + hex4(chip.osccal) + " kept, BG " +
                                       hex4(chip.bg) + " kept"),
                      std::string::npos)
                << written.err;
        }
        EXPECT_EQ(cli(chip, {"verify", "prog.hex"}).exit, 0);

        // Every byte the program names reads back alike, the configuration
        // word but for the chip's own BG bits.
        const burnet::test::HexContents wanted =
            burnet::test::hexContents(dir_.file("prog.hex"), row.layout);
        const burnet::test::HexContents back = readBack(chip);
        const size_t config = row.layout.configOffset(0x2007);
        for (const auto& [offset, value] : wanted) {
            const auto at = back.find(offset);
            ASSERT_NE(at, back.end()) << "image byte 0x" << std::hex << offset;
            const uint8_t own = offset == config && chip.bg >= 0 ? 0x30 : 0x00;
            EXPECT_EQ(at->second & ~own, value & ~own) << "image byte 0x" << std::hex << offset;
        }
        EXPECT_EQ(wordAt(back, config) & ~0x3000, chip.configWord & ~0x3000);
        expectFactoryCalibration(chip, back, cli(chip, {"calibration"}), "the Write");

        const RunResult erased = cli(chip, {"--yes", "erase"});
        ASSERT_EQ(erased.exit, 0) << erased.err;
        const burnet::test::HexContents blank = readBack(chip);
        EXPECT_EQ(wordAt(blank, row.layout.codeOffset(0x10)), 0x3FFF);
        expectFactoryCalibration(chip, blank, cli(chip, {"calibration"}), "the Erase");

        const RunResult fast = cli(chip, {"--yes", "write", "--fast", "prog.hex"});
        ASSERT_EQ(fast.exit, 0) << fast.err;
        EXPECT_EQ(cli(chip, {"verify", "prog.hex"}).exit, 0);
        expectFactoryCalibration(chip, readBack(chip), cli(chip, {"calibration"}), "write --fast");

        // One line for each Write, Erase, Read and calibration command, with
        // the chip's values and port.
        const std::vector<std::string> lines = logLines(chip);
        ASSERT_EQ(lines.size(), 9u);
        for (const std::string& line : lines) {
            EXPECT_NE(
                line.find("\tsim:chip.bin," + std::string(chip.name) + "\t" + factoryText(chip)),
                std::string::npos)
                << line;
        }
        const RunResult shown = cli(chip, {"calibration"});
        EXPECT_NE(shown.out.find("  " + lines.front() + "\n"), std::string::npos) << shown.out;
    }
}

// A file that names the OSCCAL word: the chip's own value goes in, and the
// file's is said to be left out; --overwrite-calibration writes the file's
// OSCCAL and BG bits. On each chip with an OSCCAL word, by a Write and by
// write --fast.
TEST_F(CalibratedChipsCli, AFilesOsccalGoesInOnlyWhenTold) {
    for (const Chip& chip : kChips) {
        if (chip.osccal < 0) {
            continue;
        }
        for (const bool fast : {false, true}) {
            SCOPED_TRACE(std::string(chip.name) + (fast ? ", write --fast" : ", write"));
            std::filesystem::remove(dir_.file("chip.bin"));
            const DeviceEntry& row = calibratedRow(chip);
            ASSERT_TRUE(burnet::test::assembleCalibrated(chip, 0x55, dir_.file("named.hex"),
                                                         "    org 0x3FF\n    retlw 0x99\n"));
            std::vector<std::string> write = {"--yes", "write", "named.hex"};
            if (fast) {
                write.insert(write.begin() + 2, "--fast");
            }
            const RunResult kept = cli(chip, write);
            ASSERT_EQ(kept.exit, 0) << kept.err;
            EXPECT_NE(
                kept.err.find("OSCCAL " + hex4(chip.osccal) + " kept (the file's 0x3499 left out"),
                std::string::npos)
                << kept.err;
            expectFactoryCalibration(chip, readBack(chip), cli(chip, {"calibration"}),
                                     "a Write of a file naming 0x3FF");
            const RunResult config = cli(chip, {"config", "back.hex"});
            ASSERT_EQ(config.exit, 0) << config.err;
            EXPECT_NE(config.out.find("Configuration word " + hex4(0x0FC4 | chip.bg) + " (PIC " +
                                      chip.name + ")\n"),
                      std::string::npos)
                << config.out;
            EXPECT_NE(config.out.find("  BG          " + hex4(chip.bg) +
                                      " (factory calibration, kept by a Write)\n"),
                      std::string::npos)
                << config.out;

            write.insert(write.begin() + 1, "--overwrite-calibration");
            const RunResult over = cli(chip, write);
            ASSERT_EQ(over.exit, 0) << over.err;
            EXPECT_NE(
                over.err.find("OSCCAL 0x3499 from the file over the chip's " + hex4(chip.osccal)),
                std::string::npos)
                << over.err;
            const burnet::test::HexContents back = readBack(chip);
            EXPECT_EQ(wordAt(back, row.layout.codeOffset(0x3FF)), 0x3499);
            EXPECT_EQ(wordAt(back, row.layout.configOffset(0x2007)), 0x3FC4);  // gpasm's BG bits
        }
    }
}

// A file that names no configuration word: write --fast erases the chip
// and the configuration word stays erased, but for the BG bits it had.
TEST_F(CalibratedChipsCli, AFileWithoutAConfigurationWordKeepsTheBgBits) {
    const Chip& chip = kChips[1];  // the 12F675, BG 0x1000 (not the erased 0x3000)
    ASSERT_TRUE(burnet::test::assembleCalibrated(chip, 0x55, dir_.file("prog.hex")));
    ASSERT_EQ(cli(chip, {"--yes", "write", "prog.hex"}).exit, 0);
    writeBytes(dir_.file("word.hex"), ":02002000553059\n:00000001FF\n");  // 0x3055 at 0x10
    const RunResult fast = cli(chip, {"--yes", "write", "--fast", "word.hex"});
    ASSERT_EQ(fast.exit, 0) << fast.err;
    const burnet::test::HexContents back = readBack(chip);
    const DeviceEntry& row = calibratedRow(chip);
    EXPECT_EQ(wordAt(back, row.layout.codeOffset(0x10)), 0x3055);
    EXPECT_EQ(wordAt(back, row.layout.codeOffset(0x11)), 0x3FFF);  // the erase took the rest
    EXPECT_EQ(wordAt(back, row.layout.configOffset(0x2007)), (0x3FFF & ~0x3000) | chip.bg);
    expectFactoryCalibration(chip, back, cli(chip, {"calibration"}), "write --fast of one word");
}

// A chip whose OSCCAL is not a RETLW is neither written nor erased; the
// box gives the log's last value and --osccal, which then goes in.
TEST_F(CalibratedChipsCli, AChipThatLostItsOsccalIsStoppedBeforeAnythingIsWritten) {
    const Chip& chip = kChips[0];  // the 12F629
    const DeviceEntry& row = calibratedRow(chip);
    ASSERT_TRUE(burnet::test::assembleCalibrated(chip, 0x55, dir_.file("prog.hex")));
    ASSERT_TRUE(burnet::test::assembleCalibrated(chip, 0x66, dir_.file("next.hex")));
    ASSERT_TRUE(burnet::test::assembleCalibrated(chip, 0x55, dir_.file("lose.hex"),
                                                 "    org 0x3FF\n    nop\n"));
    ASSERT_EQ(cli(chip, {"--yes", "--overwrite-calibration", "write", "lose.hex"}).exit, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"write", {"--yes", "write", "next.hex"}},
        {"write --fast", {"--yes", "write", "--fast", "next.hex"}},
        {"erase", {"--yes", "erase"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult stopped = cli(chip, c.args);
        EXPECT_NE(stopped.exit, 0);
        EXPECT_NE(stopped.err.find("reads 0x0000, not a RETLW (0x34NN)"), std::string::npos)
            << stopped.err;
        EXPECT_NE(stopped.err.find("OSCCAL 0x3480, BG 0x2000"), std::string::npos)
            << stopped.err;  // the log's last values
        EXPECT_NE(stopped.err.find("--osccal 0x34NN"), std::string::npos) << stopped.err;
        const burnet::test::HexContents back = readBack(chip);
        EXPECT_EQ(wordAt(back, row.layout.codeOffset(0x10)), 0x3055);  // movlw 0x55 stays
    }
    const RunResult given = cli(chip, {"--yes", "--osccal", "0x3480", "write", "next.hex"});
    ASSERT_EQ(given.exit, 0) << given.err;
    const burnet::test::HexContents back = readBack(chip);
    EXPECT_EQ(wordAt(back, row.layout.codeOffset(0x10)), 0x3066);
    EXPECT_EQ(wordAt(back, row.layout.codeOffset(0x3FF)), 0x3480);
    EXPECT_EQ(cli(chip, {"--osccal", "0x3FFF", "calibration"}).exit, 2);
}

// What gpsim leaves in register 0x20 after 2000 cycles of a HEX file; empty
// when it does not run it.
std::string registerAfterRunning(const std::string& dir, const Chip& chip, const std::string& hex) {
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

// The program read back from each chip runs in gpsim as gpasm's own output
// does (gpsim 0.31 has no 16F688).
TEST_F(CalibratedChipsCli, TheReadBackRunsInGpsimAsTheAssemblersOutputDoes) {
    if (std::system("command -v gpsim >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gpsim is not installed";
    }
    for (const Chip& chip : kChips) {
        if (!chip.inGpsim) {
            continue;
        }
        SCOPED_TRACE(chip.name);
        std::filesystem::remove(dir_.file("chip.bin"));
        ASSERT_TRUE(burnet::test::assembleCalibrated(chip, 0x5A, dir_.file("prog.hex")));
        ASSERT_EQ(cli(chip, {"--yes", "write", "prog.hex"}).exit, 0);
        ASSERT_EQ(cli(chip, {"read", "back.hex"}).exit, 0);
        EXPECT_EQ(registerAfterRunning(dir_.path(), chip, "prog.hex"), "5a");
        EXPECT_EQ(registerAfterRunning(dir_.path(), chip, "back.hex"), "5a");
    }
}

// Through the firmware of the programmer board in simavr, one chip a test so
// that they run side by side: the program written fast, verified and read
// back, the calibration as the factory left it.
class CalibratedChipsRig : public CalibratedChipsCli, public ::testing::WithParamInterface<int> {};

TEST_P(CalibratedChipsRig, ThroughTheFirmware) {
    const Chip& chip = kChips[GetParam()];
    const DeviceEntry& row = calibratedRow(chip);
    ASSERT_TRUE(burnet::test::assembleCalibrated(chip, 0x55, dir_.file("prog.hex")));
    ServedProgram rig(BURNET_FIRMWARE_RIG, dir_.path(), {"--chip", chip.name});
    ASSERT_FALSE(rig.slavePath().empty());
    const std::map<std::string, std::string> env = {{"BURNET_COM3", rig.slavePath()},
                                                    {"XDG_STATE_HOME", dir_.file("state")}};
    auto board = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "com3", "--device", chip.name});
        return runCliProgram(args, dir_.path(), env);
    };
    const RunResult fast = board({"--yes", "write", "--fast", "prog.hex"});
    ASSERT_EQ(fast.exit, 0) << fast.err;
    const RunResult verified = board({"verify", "prog.hex"});
    EXPECT_EQ(verified.exit, 0) << verified.err;
    const RunResult read = board({"read", "back.hex"});
    ASSERT_EQ(read.exit, 0) << read.err;
    const burnet::test::HexContents back =
        burnet::test::hexContents(dir_.file("back.hex"), row.layout);
    EXPECT_EQ(wordAt(back, row.layout.codeOffset(0x10)), 0x3055);
    expectFactoryCalibration(chip, back, board({"calibration"}), "write --fast on the board");
    EXPECT_EQ(rig.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, CalibratedChipsRig,
                         ::testing::Range(0, static_cast<int>(std::size(kChips))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("PIC") + kChips[info.param].name;
                         });

}  // namespace
}  // namespace burnet::cli::test
