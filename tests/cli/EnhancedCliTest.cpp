// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli on the enhanced mid-range chips, on the emulated adapter: gpasm's
// INHX32 programs for the 12F1840, 16F1825 and 16F1847 written by the key,
// verified and read back identical; the trace never shows MCLR at VPP; the
// calibration words the same before and after every Write and Erase; 9 V
// refused on the printer-port adapter before anything moves.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CliTestSupport.h"
#include "VcdReader.h"
#include "files/EnhancedHex.h"

namespace burnet::cli::test {
namespace {

struct Chip {
    const char* name;
    const char* processor;
    bool byKey;  // --lvp; else at 9 V, on an adapter wired for it
};

constexpr Chip kChips[] = {
    {"12F1840", "p12f1840", true},  {"16F1825", "p16f1825", true},  {"16F1847", "p16f1847", true},
    {"12F1840", "p12f1840", false}, {"16F1825", "p16f1825", false}, {"16F1847", "p16f1847", false},
};

bool assembleEnhanced(const Chip& chip, const std::string& dir) {
    const std::string command = "cd '" + dir + "' && gpasm -q -p " + chip.processor +
                                " -a inhx32 -D VALUE=0x5A -o prog.hex '" BURNET_SUPPORT_FIXTURES
                                "/enhanced.asm'";
    return std::system(command.c_str()) == 0;
}

EnhancedImage imageOf(const std::string& path, const EnhancedChip& chip) {
    EnhancedImage image = erasedEnhancedImage(chip);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string error;
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        EXPECT_TRUE(readEnhancedHex(file, chip, image, error)) << error;
        std::fclose(file);
    }
    return image;
}

std::string calibrationLine(const std::string& dump) {
    const size_t at = dump.find("Calibration words:");
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

class EnhancedCli : public ::testing::TestWithParam<Chip> {
protected:
    RunResult cli(std::vector<std::string> args) {
        std::vector<std::string> on = {"--device", GetParam().name, "--port", "sim:chip.txt"};
        if (GetParam().byKey) {
            on.push_back("--lvp");
        } else {
            on.insert(on.end(), {"--adapter-vpp", "9"});
        }
        args.insert(args.begin(), on.begin(), on.end());
        return runCliProgram(args, dir_.path());
    }
    TempDir dir_;
};

TEST_P(EnhancedCli, GpasmsProgramIsWrittenVerifiedAndReadBack) {
    if (!haveGpasm()) {
        GTEST_SKIP() << "gpasm is not installed";
    }
    const EnhancedChip& chip = *findEnhancedChip(GetParam().name);
    ASSERT_TRUE(assembleEnhanced(GetParam(), dir_.path()));
    const RunResult first = cli({"dump"});
    ASSERT_EQ(first.exit, 0) << first.err;
    const std::string calibration = calibrationLine(first.out);
    ASSERT_FALSE(calibration.empty());

    const RunResult written = cli({"--yes", "--trace", "write.vcd", "write", "prog.hex"});
    ASSERT_EQ(written.exit, 0) << written.err;
    EXPECT_EQ(cli({"verify", "prog.hex"}).exit, 0);
    ASSERT_EQ(cli({"read", "back.hex"}).exit, 0);
    const EnhancedImage wanted = imageOf(dir_.file("prog.hex"), chip);
    const EnhancedImage back = imageOf(dir_.file("back.hex"), chip);
    EXPECT_EQ(back.program, wanted.program);
    EXPECT_EQ(back.program.back(), 0x345A);
    EXPECT_EQ(back.ids, wanted.ids);
    EXPECT_EQ(back.config1, wanted.config1);
    EXPECT_EQ(back.config2 & chip.config2Mask.value, wanted.config2 & chip.config2Mask.value);
    EXPECT_EQ(back.data, wanted.data);
    EXPECT_EQ(calibrationLine(cli({"dump"}).out), calibration);

    // write --fast of the same file changes nothing and still verifies.
    const RunResult fast = cli({"--yes", "write", "--fast", "prog.hex"});
    EXPECT_EQ(fast.exit, 0) << fast.err;
    EXPECT_EQ(cli({"verify", "prog.hex"}).exit, 0);

    ASSERT_EQ(cli({"--yes", "--trace", "erase.vcd", "erase"}).exit, 0);
    const RunResult erased = cli({"dump"});
    EXPECT_EQ(calibrationLine(erased.out), calibration);
    EXPECT_NE(erased.out.find("0000: 3FFF 3FFF"), std::string::npos);

    // By the key no trace shows MCLR at VPP; at 9 V it is there, and the
    // emulated chip, which fails the command on a VPP above 9 V, took it.
    for (const char* trace : {"write.vcd", "erase.vcd"}) {
        const Vcd vcd = parseVcd(readBytes(dir_.file(trace)));
        ASSERT_TRUE(vcd.ok) << vcd.error;
        EXPECT_FALSE(vcd.initial.at("mclr_vpp")) << trace;
        bool atVpp = false;
        for (const auto& change : vcd.changes) {
            atVpp = atVpp || (change.wire == "mclr_vpp" && change.level);
        }
        EXPECT_EQ(atVpp, !GetParam().byKey) << trace;
    }
    EXPECT_EQ(written.err.find("emulated chip saw"), std::string::npos) << written.err;
}

INSTANTIATE_TEST_SUITE_P(Chips, EnhancedCli, ::testing::ValuesIn(kChips), [](const auto& info) {
    return std::string(info.param.name) + (info.param.byKey ? "_key" : "_9V");
});

TEST(EnhancedCliRefusals, NineVoltsOnThePrinterPortAndUnaskedWritesTouchNothing) {
    TempDir dir;
    writeBytes(dir.file("empty.hex"), ":00000001FF\n");
    const std::vector<std::string> chip = {"--device", "16F1847", "--port", "sim:chip.txt"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), chip.begin(), chip.end());
        return runCliProgram(args, dir.path());
    };
    const RunResult nineVolts = run({"--yes", "write", "empty.hex"});
    EXPECT_EQ(nineVolts.exit, 1);
    EXPECT_NE(nineVolts.err.find("VPP of 9 V: the printer-port adapter makes only 13 V"),
              std::string::npos)
        << nineVolts.err;
    const RunResult unasked = run({"--lvp", "write", "empty.hex"});
    EXPECT_EQ(unasked.exit, 2);
    EXPECT_NE(unasked.err.find("give --yes"), std::string::npos) << unasked.err;

    // A file that clears LVP cannot go in by the key.
    writeBytes(dir.file("nolvp.hex"), ":020000040001F9\n:020010000000EE\n:00000001FF\n");
    const RunResult noLvp = run({"--lvp", "--yes", "write", "nolvp.hex"});
    EXPECT_EQ(noLvp.exit, 2);
    EXPECT_NE(noLvp.err.find("clears the LVP bit"), std::string::npos) << noLvp.err;

    // An adapter wired for 9 V takes no chip that needs 13 V.
    const RunResult classic = runCliProgram(
        {"--device", "16F84", "--port", "sim:classic.bin", "--adapter-vpp", "9", "--yes", "erase"},
        dir.path());
    EXPECT_EQ(classic.exit, 1);
    EXPECT_NE(classic.err.find("wired for 9 V"), std::string::npos) << classic.err;
    EXPECT_EQ(runCliProgram({"--adapter-vpp", "12", "ports"}, dir.path()).exit, 2);

    // Another enhanced chip in the socket is named and left alone.
    const RunResult other = runCliProgram({"--device", "16F1847", "--port", "sim:other.txt,16F1827",
                                           "--lvp", "--yes", "write", "empty.hex"},
                                          dir.path());
    EXPECT_EQ(other.exit, 1);
    EXPECT_NE(other.err.find("a PIC16F1827"), std::string::npos) << other.err;
}

// The chips stand in the device table from their chip file; config shows
// and sets both words in a file and shows both as the chip holds them.
TEST(EnhancedCliTable, TheChipFileRowsAreListedAndConfigTakesBothWords) {
    TempDir dir;
    auto run = [&](std::vector<std::string> args) { return runCliProgram(args, dir.path()); };
    const RunResult chips = run({"chips"});
    ASSERT_EQ(chips.exit, 0) << chips.err;
    for (const char* line :
         {"12F1822  Enhanced    2048   256    0x2700", "16F1825  Enhanced    8192   256    0x2760",
          "16F1847  Enhanced    8192   256    0x1480"}) {
        const size_t at = chips.out.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << chips.out;
        EXPECT_NE(chips.out.substr(at, chips.out.find('\n', at) - at).find("rows_enhanced.toml"),
                  std::string::npos);
    }

    // Configuration word 1 0x3FA4 (INTOSC), word 2 0x3FFF.
    writeBytes(dir.file("c.hex"), ":020000040001F9\n:04000E00A43FFF3FCD\n:00000001FF\n");
    ASSERT_EQ(
        run({"--device", "16F1847", "config", "--set", "cp=on,wdte=OFF,pllen=off", "c.hex"}).exit,
        0);
    const std::vector<std::string> chip = {"--device", "16F1847", "--port", "sim:chip.txt",
                                           "--lvp"};
    auto onChip = [&](std::vector<std::string> args) {
        args.insert(args.begin(), chip.begin(), chip.end());
        return run(args);
    };
    ASSERT_EQ(onChip({"--yes", "write", "c.hex"}).exit, 0);
    const RunResult shown = onChip({"config"});
    ASSERT_EQ(shown.exit, 0) << shown.err;
    EXPECT_NE(shown.out.find("Configuration word 0x3F24 at 0x8007 (PIC 16F1847)"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("Configuration word 0x3EFF at 0x8008"), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("PLLEN       off"), std::string::npos) << shown.out;
    const RunResult set = onChip({"config", "--set", "cp=off"});
    EXPECT_EQ(set.exit, 2);
    EXPECT_NE(set.err.find("config --set works on a FILE"), std::string::npos) << set.err;
}

}  // namespace
}  // namespace burnet::cli::test
