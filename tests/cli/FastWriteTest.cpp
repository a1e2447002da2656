// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli write --fast as a program, on the emulated chip: gpasm programs
// and their edits (one instruction, the oscillator, code protection)
// written in turn, each read back whole, and the list of what did not take.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "CliTestSupport.h"
#include "MadeHex.h"
#include "app/cli/ChipCommands.h"
#include "app/cli/CommandContext.h"
#include "chip/ErasedImage.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "sim/EmulatedAdapter.h"
#include "sim/EmulatedChip.h"
#include "support/HexContents.h"
#include "support/StringStreams.h"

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
    {"16F84A", "16f84a", 2048},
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
    // Every location the file names that the chip has, read back; on a
    // protected chip only what the programmer can still reach.
    void expectChipHolds(const std::string& name, bool readable = true) {
        const RunResult read = cli({"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        const HexContents program = hexContents(dir.file(name + ".hex"));
        const HexContents back = hexContents(dir.file("back.hex"));
        for (const auto& [offset, value] : program) {
            const bool code = offset < kConfigArea;
            const bool cell = offset >= kDataArea;
            if ((code && offset >= chip().codeBytes) || ((code || cell) && !readable)) {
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
        // A protected chip reads its program memory and its cells as zeros:
        // its configuration word is what can be read back.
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

// An emulated chip whose cell 5 loses its top bit while the cell's
// programming cycle runs: worn, it no longer keeps what it is given.
class WornCellPort final : public PortIo {
public:
    WornCellPort(sim::EmulatedChip& chip, sim::EmulatedAdapter& adapter)
        : chip_(chip), adapter_(adapter) {}
    uint8_t readData() override { return adapter_.readData(); }
    void writeData(uint8_t value) override {
        if (chip_.cycleRunning() && chip_.addressCounter() == 5) {
            chip_.setDataCell(5, chip_.dataCell(5) | 0x80);
        }
        adapter_.writeData(value);
    }
    uint8_t readStatus() override { return adapter_.readStatus(); }

private:
    sim::EmulatedChip& chip_;
    sim::EmulatedAdapter& adapter_;
};

// The command's context over that chip, in virtual time.
class WornCellContext final : public CommandContext {
public:
    WornCellContext(const CliOptions& o, const CliIo& io) : CommandContext(o, io) {
        chip_.setLineLogging(false);
    }
    State& chip() override {
        if (!state_) {
            state_ = std::make_unique<State>(clock_, ports_, ui);
            state_->portAddress = 0x378;
            state_->options.autoChipErase = 1;
            state_->options.confirmWriting = 1;
            fillAsErasedChip(state_->image);
        }
        return *state_;
    }

private:
    VirtualClock clock_;
    sim::EmulatedChip chip_{sim::ChipKind::PIC16F84};
    sim::EmulatedAdapter adapter_{chip_, clock_};
    WornCellPort port_{chip_, adapter_};
    PortBank ports_{fixedPortOpener(port_)};
    std::unique_ptr<State> state_;
};

TEST_F(FastWriteFiles, ACellThatDoesNotKeepItsValueIsListedAndFails) {
    // Cells 0 to 7 hold 1 to 8.
    std::vector<uint8_t> cells;
    for (uint8_t c = 0; c < 8; ++c) {
        cells.push_back(static_cast<uint8_t>(c + 1));
        cells.push_back(0);
    }
    writeBytes(dir.file("cells.hex"), hexRecord(0x4200, cells) + hexRecord(0, {}, 1));
    CliOptions o;
    o.command = "write";
    o.files = {dir.file("cells.hex")};
    o.yes = true;
    o.fast = true;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CliIo io;
    io.in = nullptr;
    io.out = out;
    io.err = err;
    {
        WornCellContext context(o, io);
        EXPECT_EQ(runWriteCommand(context), 1);
    }
    EXPECT_EQ(burnet::test::contentsOf(out), "0x2105: file 0x06, chip 0x86 (cell 5)\n");
    const std::string said = burnet::test::contentsOf(err);
    EXPECT_NE(said.find("programmed 0 words and 8 cells, skipped 0 words and 0 cells"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("write --fast failed: 1 location does not read back what " +
                        dir.file("cells.hex") + " holds"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("burnet-cli: wrote "), std::string::npos) << said;
    std::fclose(out);
    std::fclose(err);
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

TEST_F(FastWriteFiles, A16F84AThatDoesNotAnswerIsNotWritten) {
    writeBytes(dir.file("word.hex"), ":020000000528D1\n:00000001FF\n");
    const RunResult r = cli({"--device", "16F84A", "--port", "sim:chip.bin,16F84", "--yes", "write",
                             "--fast", "word.hex"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("no chip answers; nothing was written"), std::string::npos) << r.err;
    const RunResult dump = cli({"--port", "sim:chip.bin,16F84", "dump"});
    EXPECT_NE(dump.out.find("0000  3FFF 3FFF"), std::string::npos) << dump.out;
}

TEST_F(FastWriteFiles, FastIsAnOptionOfWriteOnly) {
    writeBytes(dir.file("word.hex"), ":020000000528D1\n:00000001FF\n");
    EXPECT_EQ(cli({"--port", "sim:chip.bin", "verify", "--fast", "word.hex"}).exit, 2);
    EXPECT_EQ(cli({"--port", "sim:chip.bin", "--fast", "write", "word.hex"}).exit, 2);
}

}  // namespace
}  // namespace burnet::cli::test
