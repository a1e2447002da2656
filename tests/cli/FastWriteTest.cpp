// burnet-cli write --fast as a program, on the emulated chip: gpasm programs
// and their edits (one instruction, the oscillator, code protection)
// written in turn, each read back whole, and the list of what did not take.

#include <gtest/gtest.h>

#include <cstdlib>

#include "CliTestSupport.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

struct Chip {
    const char* device;     // --device
    const char* processor;  // gpasm's name
    size_t codeBytes;       // the program words it has, as image bytes
};

const Chip kChips[] = {
    {"16C84", "16c84", 2048},
    {"16F84", "16f84", 2048},
    {"16F83", "16f83", 1024},
};

// One program after another onto the same chip, each an edit of the one
// before: what the fast write must say it did.
struct Step {
    const char* name;
    const char* from;  // text of the program before, replaced...
    const char* to;    // ...by this
    const char* said;  // a line the tool prints
};

const Step kSteps[] = {
    {"blink", nullptr, nullptr, "skipped 0 words and 1 cell the chip already held"},
    {"oneword", "movwf   PORTB", "movwf   PORTA", "programmed 1 word and 0 cells"},
    {"oscillator", "_XT_OSC", "_HS_OSC", "programmed 1 word and 0 cells"},
    {"protected", "_CP_OFF", "_CP_ON", "changes the code protection of the PIC 16"},
    {"unprotected", "_CP_ON", "_CP_OFF", "is code-protected: it was erased first"},
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class FastWrite : public ::testing::TestWithParam<Chip> {
protected:
    void SetUp() override {
        if (!haveGpasm()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        ASSERT_TRUE(dir.ok());
        // The fixture for the chip's own processor, with its own include file.
        source = readBytes(std::string(BURNET_CLI_FIXTURES) + "/blink.asm");
        source = replaced(source, "processor 16f84", std::string("processor ") + chip().processor);
        source = replaced(source, "<p16f84.inc>", std::string("<p") + chip().processor + ".inc>");
    }
    const Chip& chip() const { return GetParam(); }

    // Assembles text into dir/name.hex; false when gpasm fails.
    bool assemble(const std::string& text, const std::string& name) {
        writeBytes(dir.file(name + ".asm"), text);
        const std::string command = "cd '" + dir.path() + "' && gpasm -q -a inhx8m -p p" +
                                    chip().processor + " -o " + name + ".hex " + name + ".asm";
        return std::system(command.c_str()) == 0;
    }
    RunResult cli(std::vector<std::string> args) {
        const std::vector<std::string> first = {"--device", chip().device, "--port",
                                                "sim:chip.bin"};
        args.insert(args.begin(), first.begin(), first.end());
        return runCliProgram(args, dir.path());
    }
    // Every location the file names that the chip has, read back.
    void expectChipHolds(const std::string& name, bool codeReadable = true) {
        const RunResult read = cli({"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        const HexContents program = hexContents(dir.file(name + ".hex"));
        const HexContents back = hexContents(dir.file("back.hex"));
        for (const auto& [offset, value] : program) {
            const bool code = offset < kConfigArea;
            if ((code && offset >= chip().codeBytes) || (code && !codeReadable)) {
                continue;
            }
            const auto found = back.find(offset);
            ASSERT_NE(found, back.end()) << name << ": image byte 0x" << std::hex << offset;
            EXPECT_EQ(found->second, value) << name << ": image byte 0x" << std::hex << offset;
        }
    }

    TempDir dir;
    std::string source;
};

TEST_P(FastWrite, EachEditReadsBackAsAssembled) {
    std::string text = source;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        if (step.from != nullptr) {
            const std::string edited = replaced(text, step.from, step.to);
            ASSERT_NE(edited, text) << step.from;
            text = edited;
        }
        ASSERT_TRUE(assemble(text, step.name));
        const RunResult written =
            cli({"--yes", "write", "--fast", std::string(step.name) + ".hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        EXPECT_NE(written.err.find(step.said), std::string::npos) << written.err;
        EXPECT_EQ(written.out, "");
        // A protected chip reads its program memory as zeros: its
        // configuration word and cells are what can be read back.
        expectChipHolds(step.name, std::string(step.name) != "protected");
        const RunResult verified = cli({"verify", std::string(step.name) + ".hex"});
        EXPECT_EQ(verified.exit, std::string(step.name) == "protected" ? 1 : 0) << verified.out;
    }
}

TEST_P(FastWrite, ProgrammedTwiceTheSecondTimeProgramsNothing) {
    ASSERT_TRUE(assemble(source, "blink"));
    ASSERT_EQ(cli({"--yes", "write", "--fast", "blink.hex"}).exit, 0);
    const RunResult again = cli({"--yes", "write", "--fast", "blink.hex"});
    EXPECT_EQ(again.exit, 0) << again.err;
    EXPECT_NE(again.err.find("programmed 0 words and 0 cells, skipped "), std::string::npos)
        << again.err;
}

INSTANTIATE_TEST_SUITE_P(Chips, FastWrite, ::testing::ValuesIn(kChips),
                         [](const auto& info) { return std::string(info.param.device); });

class FastWriteFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    RunResult cli(const std::vector<std::string>& args) { return runCliProgram(args, dir.path()); }
    TempDir dir;
};

TEST_F(FastWriteFiles, AWordTheChipCannotHoldIsListedAndFails) {
    // Word 0 as 0x7FFF: fifteen bits, which no chip reads back.
    writeBytes(dir.file("wide.hex"), ":02000000FF7F80\n:00000001FF\n");
    const RunResult r = cli({"--port", "sim:chip.bin", "--yes", "write", "--fast", "wide.hex"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "0x0000: file 0x7FFF, chip 0x3FFF\n");
    EXPECT_NE(r.err.find("write --fast failed: 1 location does not read back what wide.hex holds"),
              std::string::npos)
        << r.err;
}

TEST_F(FastWriteFiles, NoEraseLeavesAProtectedChipAsItIs) {
    // The configuration word 0x000F: code protection on.
    writeBytes(dir.file("cp.hex"), ":02400E000F00A1\n:00000001FF\n");
    ASSERT_EQ(cli({"--port", "sim:chip.bin", "--yes", "write", "--fast", "cp.hex"}).exit, 0);
    writeBytes(dir.file("word.hex"), ":020000000528D1\n:00000001FF\n");
    const RunResult r =
        cli({"--port", "sim:chip.bin", "--yes", "--no-erase", "write", "--fast", "word.hex"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("the PIC 16F84 is code-protected: it must be erased first, which "
                         "--no-erase forbids; nothing was written"),
              std::string::npos)
        << r.err;
    const RunResult dump = cli({"--port", "sim:chip.bin", "dump"});
    EXPECT_NE(dump.out.find("2000  3FFF 3FFF 3FFF 3FFF 0000 0000 0000 000F"), std::string::npos)
        << dump.out;
}

TEST_F(FastWriteFiles, FastIsAnOptionOfWriteOnly) {
    writeBytes(dir.file("word.hex"), ":020000000528D1\n:00000001FF\n");
    EXPECT_EQ(cli({"--port", "sim:chip.bin", "verify", "--fast", "word.hex"}).exit, 2);
    EXPECT_EQ(cli({"--port", "sim:chip.bin", "--fast", "write", "word.hex"}).exit, 2);
}

}  // namespace
}  // namespace burnet::cli::test
