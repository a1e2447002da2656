// SPDX-License-Identifier: GPL-3.0-or-later
// What write verifies: the program and configuration words as it writes
// them, and the EEPROM cells read back after, on a chip whose cell 5 does
// not keep what it is given.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CliTestSupport.h"
#include "MadeHex.h"
#include "app/cli/ChipCommands.h"
#include "app/cli/CommandContext.h"
#include "chip/ErasedImage.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "sim/EmulatedAdapter.h"
#include "sim/EmulatedChip.h"
#include "support/StringStreams.h"

namespace burnet::cli::test {
namespace {

// The command's context over an emulated chip of the test's own.
class BenchContext final : public CommandContext {
public:
    BenchContext(const CliOptions& o, const CliIo& io, sim::EmulatedChip& chip)
        : CommandContext(o, io), adapter_(chip, clock_) {}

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
    sim::EmulatedAdapter adapter_;
    PortBank ports_{fixedPortOpener(adapter_)};
    std::unique_ptr<State> state_;
};

class WriteVerify : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        writeBytes(dir.file("new.hex"), wholeProgram(0x0101, 0x3FF1));
        chip.setLineLogging(false);
    }
    void TearDown() override {
        std::fclose(out);
        std::fclose(err);
    }
    int write(bool noData = false) {
        CliOptions o;
        o.command = "write";
        o.files = {dir.file("new.hex")};
        o.yes = true;
        o.noData = noData;
        CliIo io;
        io.in = nullptr;
        io.out = out;
        io.err = err;
        BenchContext context(o, io, chip);
        return runWriteCommand(context);
    }

    TempDir dir;
    sim::EmulatedChip chip{sim::ChipKind::PIC16F84};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
};

TEST_F(WriteVerify, ACellThatDoesNotKeepItsValueFailsTheWrite) {
    // Whatever is written, the cell holds one bit more each time the chip is let go.
    chip.setOnLeaveProgrammingMode([this] { chip.setDataCell(5, chip.dataCell(5) | 0x80); });
    EXPECT_EQ(write(), 1);
    EXPECT_EQ(burnet::test::contentsOf(out), "0x2105: file 0x06, chip 0x86 (cell 5)\n");
    const std::string said = burnet::test::contentsOf(err);
    EXPECT_NE(said.find("burnet-cli: write failed: 1 EEPROM cell differs from " +
                        dir.file("new.hex") + "\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("burnet-cli: wrote "), std::string::npos) << said;
}

TEST_F(WriteVerify, TheWriteSaysWhatItVerified) {
    struct Case {
        bool noData;
        const char* verified;
    };
    const Case cases[] = {
        {false, "verified 1024 program words, 16 configuration words, 64 EEPROM cells"},
        {true, "verified 1024 program words, 16 configuration words\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verified);
        std::rewind(err);
        EXPECT_EQ(write(c.noData), 0);
        const std::string said = burnet::test::contentsOf(err);
        EXPECT_NE(said.find("burnet-cli: wrote " + dir.file("new.hex") + " into the PIC 16F84; " +
                            c.verified),
                  std::string::npos)
            << said;
    }
}

// A program that protects the chip: its cells are written, and the write
// says they cannot be read back rather than failing on the zeros it reads.
TEST_F(WriteVerify, AProtectedProgramsCellsAreWrittenButNotReadBack) {
    writeBytes(dir.file("new.hex"), wholeProgram(0x0101, 0x000F));
    EXPECT_EQ(write(), 0);
    const std::string said = burnet::test::contentsOf(err);
    EXPECT_NE(said.find("into the PIC 16F84; verified 1024 program words, 16 configuration "
                        "words; the 64 EEPROM cells were written, but a protected chip does not "
                        "let them be read back\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(chip.codeProtected());
    for (uint32_t c = 0; c < 64; ++c) {
        ASSERT_EQ(chip.dataCell(c), static_cast<uint8_t>(0x0101 + c)) << c;
    }
}

}  // namespace
}  // namespace burnet::cli::test
