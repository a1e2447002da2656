// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli run as a program, as a Makefile would run it: programs
// assembled by gpasm written to the emulated chip and read back, verified,
// traced, and the answers to wrong command lines and files.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "CliTestSupport.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

// Locations a program names that the chip must give back, program words
// below the device's size only.
void expectChipHolds(const HexContents& program, const HexContents& readBack, size_t codeBytes) {
    size_t compared = 0;
    for (const auto& [offset, value] : program) {
        if (offset < kConfigArea && offset >= codeBytes) {
            continue;
        }
        const auto found = readBack.find(offset);
        ASSERT_NE(found, readBack.end()) << "image byte 0x" << std::hex << offset;
        EXPECT_EQ(found->second, value) << "image byte 0x" << std::hex << offset;
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

class AssembledPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveGpasm()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(assemble("blink", dir.path()));
        ASSERT_TRUE(assemble("other", dir.path()));
    }
    RunResult cli(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}) {
        return runCliProgram(args, dir.path(), env);
    }
    std::string at(const std::string& name) const { return dir.file(name); }

    TempDir dir;
};

// What verifying a chip that holds blink.asm against other.asm must list.
const char* const kOtherProgramDifferences[] = {
    "0x0000: file 0x0103, chip 0x2805",       // clrw against goto main
    "0x2007: file 0x3FF6, chip 0x3FF1",       // HS and watchdog against XT
    "0x2100: file 0x01, chip 0x42 (cell 0)",  // the EEPROM's first cell
};

class RoundTrip : public AssembledPrograms, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, WrittenProgramReadsBackAndVerifies) {
    const std::vector<std::string> chip = {"--device", GetParam(), "--port", "sim:chip.bin"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), chip.begin(), chip.end());
        return args;
    };
    const RunResult written = cli(with({"--yes", "write", "blink.hex"}));
    ASSERT_EQ(written.exit, 0) << written.err;
    const RunResult read = cli(with({"read", "back.hex"}));
    ASSERT_EQ(read.exit, 0) << read.err;
    expectChipHolds(hexContents(at("blink.hex")), hexContents(at("back.hex")), 2048);

    const RunResult same = cli(with({"verify", "blink.hex"}));
    EXPECT_EQ(same.exit, 0) << same.err;
    EXPECT_EQ(same.out, "");

    const RunResult different = cli(with({"verify", "other.hex"}));
    EXPECT_EQ(different.exit, 1);
    for (const char* line : kOtherProgramDifferences) {
        EXPECT_NE(different.out.find(std::string(line) + "\n"), std::string::npos)
            << line << " missing from:\n"
            << different.out;
    }
    EXPECT_NE(different.err.find("verify failed"), std::string::npos) << different.err;
}

INSTANTIATE_TEST_SUITE_P(Devices, RoundTrip, ::testing::Values("16F84", "16C84"));

TEST_F(AssembledPrograms, ReadBackIsACompleteFileInTheAssemblersLayout) {
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "write", "blink.hex"}).exit, 0);
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "read", "back.hex"}).exit, 0);
    const HexContents back = hexContents(at("back.hex"));
    // Every program word, the ID words, the configuration word and every cell.
    for (size_t i = 0; i < 2048; ++i) {
        EXPECT_EQ(back.count(i), 1u) << "code byte " << i;
    }
    for (uint32_t address : {0x2000u, 0x2001u, 0x2002u, 0x2003u, 0x2007u}) {
        EXPECT_EQ(back.count(configOffset(address)), 1u) << std::hex << address;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        EXPECT_EQ(back.count(dataOffset(c)), 1u) << "cell " << c;
    }
    const std::string text = readBytes(at("back.hex"));
    EXPECT_NE(text.find(":02400E00F13F80\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 13), ":00000001FF\r\n");
}

TEST_F(AssembledPrograms, ChipKeepsTheFileOnlyWithWhatWasAskedFor) {
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "write", "blink.hex"}).exit, 0);
    // A write of the other program's configuration and cells only keeps blink's code.
    ASSERT_EQ(
        cli({"--port", "sim:chip.bin", "--yes", "--no-code", "--no-erase", "write", "other.hex"})
            .exit,
        0);
    const RunResult dump = cli({"--port", "sim:chip.bin", "dump"});
    ASSERT_EQ(dump.exit, 0) << dump.err;
    EXPECT_NE(dump.out.find("0000  2805 3FFF 3FFF 3FFF 0009 1683 0186 1283"), std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("2000  3FFF 3FFF 3FFF 3FFF 0000 0000 0000 3FF6"), std::string::npos)
        << dump.out;
    // The data stage writes all 64 cells: those the file does not name as erased.
    EXPECT_NE(dump.out.find("2100  0102 03FF FFFF FFFF FFFF FFFF FFFF FFFF"), std::string::npos)
        << dump.out;
}

TEST_F(AssembledPrograms, EraseLeavesAnErasedChip) {
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "write", "blink.hex"}).exit, 0);
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "erase"}).exit, 0);
    const RunResult dump = cli({"--port", "sim:chip.bin", "dump"});
    EXPECT_NE(dump.out.find("0000  3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF"), std::string::npos);
    EXPECT_NE(dump.out.find("2100  FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF"), std::string::npos);
    EXPECT_EQ(cli({"--port", "sim:chip.bin", "verify", "blink.hex"}).exit, 1);
}

TEST_F(AssembledPrograms, ConfigSetProgramsTheChipsWordAndKeepsItsIds) {
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "write", "blink.hex"}).exit, 0);
    const RunResult set = cli(
        {"--port", "sim:chip.bin", "--yes", "config", "--set", "osc=RC,pwrte=off", "--to-chip"});
    ASSERT_EQ(set.exit, 0) << set.err;
    // 0x3FF1 (XT, power-up timer on): RC sets bits 0-1, PWRTE off sets bit 3 on the F84.
    const RunResult shown = cli({"--port", "sim:chip.bin", "config"});
    EXPECT_NE(shown.out.find("Configuration word 0x3FFB"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("oscillator  RC"), std::string::npos) << shown.out;
    const RunResult dump = cli({"--port", "sim:chip.bin", "dump"});
    EXPECT_NE(dump.out.find("2000  0001 000A 0002 000B 0000 0000 0000 3FFB"), std::string::npos)
        << dump.out;
    const RunResult verify = cli({"--port", "sim:chip.bin", "verify", "blink.hex"});
    EXPECT_EQ(verify.exit, 1);
    EXPECT_EQ(verify.out, "0x2007: file 0x3FF1, chip 0x3FFB\n");
}

TEST_F(AssembledPrograms, ConfigSetChangesOnlyTheWordInTheFile) {
    const std::string before = readBytes(at("blink.hex"));
    const RunResult set = cli({"config", "blink.hex", "--set", "osc=HS,wdte=on,cp=on"});
    ASSERT_EQ(set.exit, 0) << set.err;
    // HS, watchdog on, protected: the F84's CP field follows bit 4 down to zero.
    EXPECT_NE(set.out.find("Configuration word 0x0006"), std::string::npos) << set.out;
    std::string expected = before;
    const size_t line = expected.find(":02400E00F13F80");
    ASSERT_NE(line, std::string::npos);
    expected.replace(line, 15, ":02400E000600AA");
    EXPECT_EQ(readBytes(at("blink.hex")), expected);
}

struct ConvertCase {
    const char* name;
    std::vector<std::string> options;
    const char* output;
    size_t size;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // offset in the output file, value
};

class Convert : public AssembledPrograms, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(Convert, SavesWhatTheLoadCommandLoads) {
    const ConvertCase& c = GetParam();
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"convert", "blink.hex", c.output});
    const RunResult run = cli(args);
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string file = readBytes(at(c.output));
    ASSERT_EQ(file.size(), c.size);
    for (const auto& [offset, value] : c.bytes) {
        EXPECT_EQ(static_cast<uint8_t>(file[offset]), value) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Convert,
    ::testing::Values(
        // Code part, then configuration words 0x2000 up; the image starts as an erased chip.
        ConvertCase{"Binary",
                    {},
                    "b.bin",
                    2112,
                    {{0, 0x28},
                     {1, 0x05},
                     {8, 0x00},
                     {9, 0x09},
                     {2048, 0x00},
                     {2049, 0x01},
                     {2062, 0x3F},
                     {2063, 0xF1}}},
        ConvertCase{"BinaryOf16F83",
                    {"--device", "16F83"},
                    "b.bin",
                    1088,
                    {{1024, 0x00}, {1025, 0x01}, {1038, 0x3F}}},
        ConvertCase{"DataPartOnly", {"--no-code"}, "b.bin", 64, {{14, 0x3F}, {15, 0xF1}}},
        ConvertCase{"RawImage",
                    {"--format", "raw-image"},
                    "b.img",
                    4096,
                    {{1, 0x05},
                     {0x80F, 0xF1},
                     {0x900, 0x42},
                     {0x901, 0x55},
                     {0x90F, 0x11},
                     {0x910, 0xFF}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssembledPrograms, ConvertOfABrokenFileLeavesTheOutputAsItWas) {
    std::string text = readBytes(at("blink.hex"));
    const size_t third = text.find(":1000100");
    ASSERT_NE(third, std::string::npos);
    text[third + 41] = text[third + 41] == '0' ? '1' : '0';  // its checksum
    writeBytes(at("broken.hex"), text);
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "over a good output" : "no output yet");
        if (before) {
            ASSERT_EQ(cli({"--format", "raw-image", "convert", "blink.hex", "b.img"}).exit, 0);
            // Older than any new write could be, so a rewrite would show.
            std::filesystem::last_write_time(
                at("b.img"), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
        const std::string good = before ? readBytes(at("b.img")) : "";
        const auto stamp = before ? std::filesystem::last_write_time(at("b.img"))
                                  : std::filesystem::file_time_type{};
        const RunResult run = cli({"--format", "raw-image", "convert", "broken.hex", "b.img"});
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find("Loading Error: Invalid checksum !"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("b.img was not written"), std::string::npos) << run.err;
        EXPECT_EQ(fileExists(at("b.img")), before);
        if (before) {
            EXPECT_EQ(readBytes(at("b.img")), good);
            EXPECT_EQ(std::filesystem::last_write_time(at("b.img")), stamp);
        }
    }
}

// Each wrong command line or file: one line, the right status, the chip
// as it was and no file made.
struct BadInput {
    const char* name;
    std::vector<std::string> args;
    int exit;
    const char* says;
};

class WrongInput : public AssembledPrograms, public ::testing::WithParamInterface<BadInput> {};

TEST_P(WrongInput, OneLineAndTheChipUntouched) {
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "write", "blink.hex"}).exit, 0);
    const std::string chipBefore = readBytes(at("chip.bin"));
    ASSERT_FALSE(chipBefore.empty());
    writeBytes(at("notes.hex"), "This is not a HEX file.\n");
    writeBytes(at("short.set"), std::string("\x00\x04\x06", 3));

    std::vector<std::string> args = GetParam().args;
    if (std::find(args.begin(), args.end(), "--port") == args.end()) {
        args.insert(args.begin(), {"--port", "sim:chip.bin"});
    }
    args.insert(args.begin(), "--quiet");
    const RunResult run = cli(args);
    EXPECT_EQ(run.exit, GetParam().exit);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readBytes(at("chip.bin")), chipBefore);
    EXPECT_FALSE(fileExists(at("out.hex")));
    EXPECT_FALSE(fileExists(at("t.vcd")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongInput,
    ::testing::Values(
        BadInput{"UnknownDevice",
                 {"--device", "16F877", "--yes", "write", "blink.hex"},
                 2,
                 "unknown device \"16F877\""},
        BadInput{
            "UnknownOption", {"--frobnicate", "--yes", "write", "blink.hex"}, 2, "--frobnicate"},
        BadInput{"UnknownCommand", {"program", "blink.hex"}, 2, "program"},
        BadInput{"ExtraArgument", {"--yes", "erase", "blink.hex"}, 2, "blink.hex"},
        BadInput{"MissingFile",
                 {"--yes", "write", "missing.hex"},
                 1,
                 "cannot open missing.hex: No such file or directory"},
        BadInput{"NotHex",
                 {"--yes", "write", "notes.hex"},
                 1,
                 "notes.hex is not an Intel HEX file: line 1"},
        BadInput{"NotHexToVerify", {"verify", "notes.hex"}, 1, "not an Intel HEX file"},
        BadInput{
            "NotHexToConvert", {"convert", "notes.hex", "out.hex"}, 1, "not an Intel HEX file"},
        BadInput{"UnknownPort",
                 {"--port", "lpt7", "--yes", "write", "blink.hex"},
                 2,
                 "unknown port \"lpt7\""},
        BadInput{"NoConfirmationWithoutTerminal", {"write", "blink.hex"}, 2, "--yes"},
        BadInput{"EraseWithoutTerminal", {"erase"}, 2, "--yes"},
        BadInput{"TraceIntoAMissingFolder",
                 {"--trace", "nodir/t.vcd", "--yes", "erase"},
                 1,
                 "--trace: cannot create nodir/t.vcd"},
        BadInput{
            "BadFuseSetting", {"--yes", "config", "--set", "osc=XX", "--to-chip"}, 2, "osc=XX"},
        BadInput{"TraceWithoutEmulatedAdapter",
                 {"--port", "lpt1", "--trace", "t.vcd", "--yes", "erase"},
                 2,
                 "--trace"},
        BadInput{"ShortWiringFile",
                 {"--wiring", "short.set", "--yes", "write", "blink.hex"},
                 1,
                 "short.set is not a wiring file"},
        BadInput{
            "RawImageToHexPath", {"--format", "raw-image", "read", "out.hex"}, 2, "raw-image"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssembledPrograms, BrokenFileIsNotWritten) {
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "write", "blink.hex"}).exit, 0);
    const std::string chipBefore = readBytes(at("chip.bin"));
    std::string text = readBytes(at("other.hex"));
    text[text.find(":02400E00") + 13] = 'F';  // the configuration record's checksum
    writeBytes(at("broken.hex"), text);
    const RunResult run =
        cli({"--port", "sim:chip.bin", "--yes", "--quiet", "write", "broken.hex"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "burnet-cli: broken.hex: Loading Error: Invalid checksum !\n");
    EXPECT_EQ(readBytes(at("chip.bin")), chipBefore);
}

// Forms of a HEX file the desktop's Load reads whole: the tool takes them too.
TEST_F(AssembledPrograms, FilesTheLoadCommandReadsAreHexFilesToo) {
    const std::string blink = readBytes(at("blink.hex"));
    auto everyLineEnd = [&](const std::string& ending) {
        std::string text;
        for (const char c : blink) {
            if (c == '\n') {
                text += ending;
            } else if (c != '\r') {
                text.push_back(c);
            }
        }
        return text;
    };
    const std::pair<const char*, std::string> forms[] = {
        {"ctrl-z.hex", blink + "\x1A"},
        {"crcrlf.hex", everyLineEnd("\r\r\n")},
        {"back-to-back.hex", everyLineEnd("")},
        {"trailer.hex", blink + "written by hand, after the end record\n"},
    };
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "write", "blink.hex"}).exit, 0);
    for (const auto& [name, text] : forms) {
        writeBytes(at(name), text);
        const RunResult verify = cli({"--port", "sim:chip.bin", "verify", name});
        EXPECT_EQ(verify.exit, 0) << name << ": " << verify.err;
        const RunResult convert = cli({"--format", "raw-image", "convert", name, "f.img"});
        EXPECT_EQ(convert.exit, 0) << name << ": " << convert.err;
    }
}

TEST(Ports, MachineWithoutPrinterPortSaysSoAndHowToMapTheSimulator) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/sys/dev/parport", error)) {
        if (entry.path().filename().string().rfind("parport", 0) == 0 &&
            entry.path().filename() != "parport") {
            GTEST_SKIP() << "this machine has a printer port";
        }
    }
    TempDir dir;
    const RunResult run = runCliProgram({"ports"}, dir.path());
    EXPECT_EQ(run.exit, 0);
    EXPECT_NE(run.out.find("This machine has no printer port"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--port sim"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("BURNET_LPT_278=sim"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("BURNET_COM3=sim"), std::string::npos) << run.out;
}

TEST(Ports, ListsTheMappingsInForce) {
    TempDir dir;
    const RunResult run =
        runCliProgram({"ports"}, dir.path(),
                      {{"BURNET_LPT_378", "sim:x.bin,16F83"}, {"BURNET_COM3", "/dev/ttyUSB7"}});
    EXPECT_EQ(run.exit, 0);
    EXPECT_NE(run.out.find("lpt1 0x378: mapped by BURNET_LPT_378 to sim:x.bin,16F83: the "
                           "emulated adapter"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("com3: /dev/ttyUSB7 (mapped by BURNET_COM3): no such device"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  BURNET_COM3=/dev/ttyUSB7\n"), std::string::npos) << run.out;
    EXPECT_FALSE(fileExists(dir.file("x.bin")));
}

TEST_F(AssembledPrograms, PrinterPortMappedToTheSimulatorIsUsed) {
    const std::map<std::string, std::string> env = {{"BURNET_LPT_278", "sim:mapped.bin"}};
    ASSERT_EQ(cli({"--yes", "write", "blink.hex"}, env).exit, 0);
    EXPECT_TRUE(fileExists(at("mapped.bin")));
    EXPECT_EQ(cli({"verify", "blink.hex"}, env).exit, 0);
    EXPECT_EQ(cli({"--port", "lpt1", "verify", "blink.hex"}, env).exit, 1);  // nothing at 0x378
}

}  // namespace
}  // namespace burnet::cli::test
