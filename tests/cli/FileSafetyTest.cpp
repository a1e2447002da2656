// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli and the user's files: a file is checked before the chip is
// touched, an output is replaced whole or not at all, and what a command
// cannot do is said, not passed over.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "MadeHex.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

using burnet::test::HexContents;
using burnet::test::hexContents;

const std::string kEnd = ":00000001FF\n";

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        writeBytes(at("new.hex"), wholeProgram(0x0101, 0x3FF1));
        const RunResult written = cli({"--port", "sim:c.bin", "--yes", "write", "new.hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        chip = readBytes(at("c.bin"));
    }
    RunResult cli(const std::vector<std::string>& args) { return runCliProgram(args, dir.path()); }
    // The tool on a disk that is full after the first kilobyte of a file
    // (a file-size limit, which fails the write that passes it).
    RunResult cliOnAFullDisk(const std::vector<std::string>& args) {
        std::vector<std::string> shell = {"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\"",
                                          BURNET_CLI};
        shell.insert(shell.end(), args.begin(), args.end());
        return runProgram("/bin/sh", shell, dir.path());
    }
    std::string at(const std::string& name) const { return dir.file(name); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> toolLines(const RunResult& run) {
        std::vector<std::string> lines;
        for (const std::string& line : run.errLines()) {
            if (line.rfind("burnet-cli: ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    static mode_t modeOf(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    TempDir dir;
    std::string chip;  // the chip file holding new.hex
};

TEST_F(FileSafety, AFileThatCannotBeWrittenWholeIsRefusedBeforeTheChip) {
    ASSERT_EQ(cli({"convert", "new.hex", "p84.bin"}).exit, 0);
    const std::string p84 = readBytes(at("p84.bin"));
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"empty binary, write",
         "e.bin",
         "",
         {"--yes", "write", "e.bin"},
         "e.bin: 0 bytes fit no binary layout of the PIC 16F84 (2112, 2048 or 64 bytes)"},
        {"empty binary, verify",
         "e.bin",
         "",
         {"verify", "e.bin"},
         "e.bin: 0 bytes fit no binary layout of the PIC 16F84 (2112, 2048 or 64 bytes)"},
        {"end record first, write",
         "end.hex",
         kEnd + hexRecord(0, {0x55, 0x30}),
         {"--yes", "write", "end.hex"},
         "end.hex cannot be loaded whole: line 2 is a record after the one that ends the file at "
         "line 1 (type 01); it would not be read"},
        {"end record first, verify",
         "end.hex",
         kEnd,
         {"verify", "end.hex"},
         "end.hex names no location of the chip"},
        {"a word over 14 bits",
         "wide.hex",
         hexRecord(0x000A, {0xFF, 0xFF}) + kEnd,
         {"--yes", "write", "wide.hex"},
         "wide.hex sets 0x0005 to 0xFFFF, more than 14 bits"},
        {"a configuration word the chip has not",
         "id.hex",
         hexRecord(0x4008, {0xFF, 0x3F}) + kEnd,
         {"--yes", "write", "id.hex"},
         "id.hex sets 0x2004 to 0x3FFF: the PIC 16F84 has no configuration word there"},
        {"the same, verify",
         "top.hex",
         hexRecord(0x40F8, {0x01, 0x00}) + kEnd,
         {"verify", "top.hex"},
         "top.hex sets 0x207C to 0x0001: the PIC 16F84 has no configuration word there"},
        {"nothing left to compare",
         "code.hex",
         ":04000000553000284F\n" + kEnd,
         {"--no-code", "verify", "code.hex"},
         "nothing to compare: code.hex names no location that is compared"},
        {"a binary of another device",
         "p84.bin",
         p84,
         {"--device", "16F83", "--yes", "write", "p84.bin"},
         "p84.bin: 2112 bytes fit no binary layout of the PIC 16F83 (1088, 1024 or 64 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(at(c.file), c.bytes);
        std::vector<std::string> args = {"--port", "sim:c.bin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = cli(args);
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(toolLines(run), std::vector<std::string>{"burnet-cli: " + c.says}) << run.err;
        EXPECT_EQ(run.err.find("Chip erase"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Reading data from"), std::string::npos) << run.err;
        EXPECT_EQ(readBytes(at("c.bin")), chip);
    }
}

TEST_F(FileSafety, AHexFileIsHexWhateverItsName) {
    writeBytes(at("other.ihx"), wholeProgram(0x0202, 0x3FF6));
    writeBytes(at("other.hex"), wholeProgram(0x0202, 0x3FF6));
    const RunResult written = cli({"--port", "sim:c.bin", "--yes", "write", "other.ihx"});
    ASSERT_EQ(written.exit, 0) << written.err;
    for (const char* file : {"other.hex", "other.ihx"}) {
        SCOPED_TRACE(file);
        const RunResult verify = cli({"--port", "sim:c.bin", "verify", file});
        EXPECT_EQ(verify.exit, 0) << verify.out << verify.err;
    }
}

TEST_F(FileSafety, AnOutputIsReplacedWholeOrLeftAsItWas) {
    writeBytes(at("big.hex"), readBytes(at("new.hex")));
    struct Case {
        std::vector<std::string> args;
        const char* output;
    };
    const Case cases[] = {
        {{"--port", "sim:c.bin", "read", "out.hex"}, "out.hex"},
        {{"convert", "new.hex", "out.hex"}, "out.hex"},
        {{"convert", "new.hex", "out.bin"}, "out.bin"},
        {{"config", "big.hex", "--set", "osc=HS"}, "big.hex"},
        {{"--port", "sim", "--trace", "t.vcd", "dump"}, "t.vcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.output);
        const std::string before = std::string(c.output) == "big.hex"
                                       ? readBytes(at("big.hex"))
                                       : std::string("what the file held before\n");
        writeBytes(at(c.output), before);
        ASSERT_EQ(::chmod(at(c.output).c_str(), 0604), 0);
        const std::vector<std::string> files = entries();

        const RunResult full = cliOnAFullDisk(c.args);
        EXPECT_EQ(full.exit, 1) << full.err;
        EXPECT_NE(full.err.find(std::string("cannot write ") + c.output), std::string::npos)
            << full.err;
        EXPECT_EQ(readBytes(at(c.output)), before);
        EXPECT_EQ(entries(), files);

        const RunResult done = cli(c.args);
        EXPECT_EQ(done.exit, 0) << done.err;
        EXPECT_NE(readBytes(at(c.output)), before);
        EXPECT_EQ(modeOf(at(c.output)), 0604u);
        EXPECT_EQ(entries(), files);
    }
    // What is not a regular file takes the bytes where it is.
    EXPECT_EQ(cli({"convert", "new.hex", "/dev/null"}).exit, 0);
}

TEST_F(FileSafety, ConfigSetEditsTheRecordTheReaderReads) {
    const std::string code = ":04000000553000284F\n";
    struct Case {
        const char* name;
        std::string text;
        const char* word;
    };
    const Case cases[] = {
        {"no record of its own", code + kEnd, "0x3FFE"},
        {"its record before the end record", code + ":02400E00F13F80\n" + kEnd, "0x3FF2"},
        {"lines ending CR CR LF", ":04000000553000284F\r\r\n:02400E00F13F80\r\r\n:00000001FF\r\r\n",
         "0x3FF2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(at("p.hex"), c.text);
        const RunResult set = cli({"config", "p.hex", "--set", "osc=HS"});
        EXPECT_EQ(set.exit, 0) << set.err;
        EXPECT_NE(set.err.find(std::string("set to ") + c.word), std::string::npos) << set.err;
        const RunResult shown = cli({"config", "p.hex"});
        EXPECT_NE(shown.out.find(std::string("Configuration word ") + c.word), std::string::npos)
            << shown.out;
        const HexContents named = hexContents(at("p.hex"));
        EXPECT_EQ(named.at(0), 0x30);  // the program's own record is kept
        EXPECT_EQ(named.at(1), 0x55);
    }
}

TEST_F(FileSafety, RecordsTheReaderWouldDropAreRefusedWithTheirLine) {
    const std::string code = ":04000000553000284F\n";
    const std::string config = ":02400E00F13F80\n";
    struct Case {
        const char* name;
        std::string text;
        std::string reason;  // empty: the file is taken whole
    };
    const Case cases[] = {
        {"data after a record of type 06", code + ":00000006FA\n" + code + config + kEnd,
         "line 3 is a record after the one that ends the file at line 2 (type 06); it would not "
         "be read"},
        {"the configuration word after the end record", code + kEnd + config,
         "line 3 is a record after the one that ends the file at line 2 (type 01)"},
        {"a segment other than 0", ":020000021000EC\n" + code + kEnd,
         "line 1 sets segment 0x1000 (a type 02 record), which this program does not read"},
        {"segment 0", ":020000020000FC\n" + code + config + kEnd, ""},
        {"text after the end record", code + config + kEnd + "; made by hand\n", ""},
        {"two end records", code + config + kEnd + kEnd, ""},
        {"a record back to back after the end record", code + ":00000001FF" + config,
         "line 2 is a record after the one that ends the file at line 2 (type 01)"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"--port", "sim:c.bin", "--yes", "write", "p.hex"},
        {"--port", "sim:c.bin", "--yes", "write", "--fast", "p.hex"},
        {"--port", "sim:c.bin", "verify", "p.hex"},
        {"config", "p.hex", "--set", "osc=HS"},
        {"convert", "p.hex", "out.bin"},
        {"dump", "p.hex"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(std::string(c.name) + ": " + command[command.size() - 2]);
            writeBytes(at("p.hex"), c.text);
            std::filesystem::remove(at("out.bin"));
            const RunResult run = cli(command);
            if (c.reason.empty()) {
                // verify compares with the whole program on the chip: it differs.
                if (std::find(command.begin(), command.end(), "verify") == command.end()) {
                    EXPECT_EQ(run.exit, 0) << run.err;
                }
                EXPECT_EQ(run.err.find("cannot be loaded whole"), std::string::npos) << run.err;
                ASSERT_EQ(cli({"--port", "sim:c.bin", "--yes", "write", "new.hex"}).exit, 0);
                continue;
            }
            EXPECT_EQ(run.exit, 1);
            const std::vector<std::string> lines = toolLines(run);
            ASSERT_EQ(lines.size(), 1u) << run.err;  // one line says where, and nothing else
            EXPECT_EQ(lines[0].rfind("burnet-cli: p.hex cannot be loaded whole: " + c.reason, 0),
                      0u)
                << run.err;
            EXPECT_EQ(readBytes(at("p.hex")), c.text);
            EXPECT_EQ(readBytes(at("c.bin")), chip);
            EXPECT_FALSE(fileExists(at("out.bin")));
        }
    }
}

TEST_F(FileSafety, ConfigSetOnABinaryOfAnotherDeviceChangesNothing) {
    ASSERT_EQ(cli({"convert", "new.hex", "p84.bin"}).exit, 0);
    const std::string p84 = readBytes(at("p84.bin"));
    const RunResult run = cli({"--device", "16F83", "config", "p84.bin", "--set", "osc=HS"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(
        toolLines(run),
        std::vector<std::string>{"burnet-cli: p84.bin: 2112 bytes fit no binary layout of the "
                                 "PIC 16F83 (1088, 1024 or 64 bytes)"})
        << run.err;
    EXPECT_EQ(readBytes(at("p84.bin")), p84);

    const RunResult own = cli({"config", "p84.bin", "--set", "osc=HS"});
    EXPECT_EQ(own.exit, 0) << own.err;
    const std::string edited = readBytes(at("p84.bin"));
    ASSERT_EQ(edited.size(), p84.size());
    size_t changed = 0;
    for (size_t i = 0; i < p84.size(); ++i) {
        changed += edited[i] != p84[i];
    }
    EXPECT_EQ(changed, 1u);  // 0x3FF1 to 0x3FF2, in the configuration word's low byte
}

TEST_F(FileSafety, ACodeOnlyFileConvertsWithTheRestErased) {
    writeBytes(at("code.hex"), ":04000000553000284F\n" + kEnd);
    for (const char* out : {"conv.hex", "conv.bin"}) {
        SCOPED_TRACE(out);
        ASSERT_EQ(cli({"convert", "code.hex", out}).exit, 0);
        const RunResult shown = cli({"config", out});
        EXPECT_NE(shown.out.find("Configuration word 0x3FFF"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("CP          off"), std::string::npos) << shown.out;
    }
    const HexContents named = hexContents(at("conv.hex"));
    EXPECT_EQ(named.at(4), 0x3F);  // program word 2, unnamed in code.hex: erased
    EXPECT_EQ(named.at(5), 0xFF);
}

TEST_F(FileSafety, ConvertSaysWhatTheOutputCannotHold) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {{"convert", "new.hex", "x.bin"},
         {"burnet-cli: warning: x.bin cannot hold the 64 EEPROM cells of new.hex; they are left "
          "out"}},
        {{"--no-data", "convert", "new.hex", "x.bin"},
         {"burnet-cli: warning: x.bin cannot hold the 1 configuration word of new.hex; it is "
          "left out",
          "burnet-cli: warning: x.bin cannot hold the 64 EEPROM cells of new.hex; they are left "
          "out"}},
        {{"--no-code", "convert", "new.hex", "x.hex"},
         {"burnet-cli: warning: x.hex cannot hold the 1024 program words of new.hex; they are "
          "left out"}},
        {{"convert", "new.hex", "x.hex"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        const RunResult run = cli(c.args);
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(toolLines(run), c.says) << run.err;
    }
}

TEST_F(FileSafety, WrongFileArgumentsAreSaidAndActOnNothing) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string says;
    };
    const Case cases[] = {
        {{"convert", "new.hex", "a*b.hex"}, 1, "a*b.hex: a file name with \"*\" is not written"},
        {{"convert", "new.hex", "a*b.bin"}, 1, "a*b.bin: a file name with \"*\" is not written"},
        {{"convert", "a*c.hex", "x.bin"},
         1,
         "cannot open a*c.hex: No such file or directory; x.bin was not written"},
        {{"--port", "sim:c.bin", "dump", ""}, 2, "dump: the file name is empty"},
        {{"--port", "sim:c.bin", "config", ""}, 2, "config: the file name is empty"},
        {{"config", "new.hex", "--set", "osc=XT,osc=HS"},
         2,
         "--set: the oscillator is set twice (osc=XT, osc=HS)"},
        {{"config", "new.hex", "--set", "cp=on,wdte=off,cp=off"},
         2,
         "--set: cp is set twice (cp=on, cp=off)"},
    };
    const std::vector<std::string> files = entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit);
        EXPECT_EQ(toolLines(run), std::vector<std::string>{"burnet-cli: " + c.says}) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(entries(), files);
        EXPECT_EQ(readBytes(at("c.bin")), chip);
    }
}

}  // namespace
}  // namespace burnet::cli::test
