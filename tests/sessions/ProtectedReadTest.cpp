// SPDX-License-Identifier: GPL-3.0-or-later
// A Read of a protected chip: the emulated chip keeps the protected memories
// from the programmer, as the documents say, and the Read's warnings name
// each memory that could not be read; the window says so of the chips with a
// device ID, and ends the original chips' Read as it always has.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/ReadWarnings.h"
#include "support/EmulatedProgrammer.h"
#include "ui/Commands.h"

namespace burnet {
namespace {

struct Case {
    const char* name;
    sim::ChipKind kind;
    int device;
    uint16_t configWord;
    std::vector<std::string> warnings;
    const char* status;  // the status bar's text after the Read
};

constexpr char kDone[] = "Reading config complete...";
constexpr char kBoth[] = "The chip is protected: its program and data memory read as zeros";
constexpr char kCode[] = "The chip is protected: its program memory reads as zeros";
constexpr char kCells[] = "The chip is protected: its data memory reads as zeros";

const std::vector<Case>& cases() {
    using sim::ChipKind;
    const std::vector<std::string> both = {kProtectedWarning, kDataProtectedWarning};
    static const std::vector<Case> kCases = {
        // Code protection keeps both memories on the classic chips.
        {"16C84 CP", ChipKind::PIC16C84, 0, 0x3FEF, both, kDone},
        {"16F84 CP", ChipKind::PIC16F84, 1, 0x000F, both, kDone},
        {"16F83 CP", ChipKind::PIC16F83, 2, 0x000F, both, kDone},
        {"16F84A CP", ChipKind::PIC16F84A, 3, 0x000F, both, kBoth},
        {"16F84 open", ChipKind::PIC16F84, 1, 0x3FFF, {}, kDone},
        // The 16F62xA: CP and CPD each keep their own memory.
        {"16F628A CP", ChipKind::PIC16F628A, 5, 0x1F70, {kProtectedWarning}, kCode},
        {"16F628A CPD", ChipKind::PIC16F628A, 5, 0x3E70, {kDataProtectedWarning}, kCells},
        {"16F648A both", ChipKind::PIC16F648A, 6, 0x1E70, both, kBoth},
        {"16F627A open", ChipKind::PIC16F627A, 4, 0x3F70, {}, kDone},
    };
    return kCases;
}

TEST(ProtectedRead, EachProtectedMemoryReadsAsZerosAndIsWarnedOf) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        test::EmulatedProgrammer p(c.kind);
        p.ui.device = c.device;
        p.s.portAddress = 0x378;
        const DeviceEntry& row = deviceRow(p.s.devices, c.device);
        for (uint32_t w = 0; w < row.codeWords; ++w) {
            p.chip.setProgramWord(w, 0x1234);
        }
        for (uint32_t cell = 0; cell < row.dataBytes; ++cell) {
            p.chip.setDataCell(cell, 0x5A);
        }
        p.chip.setConfigWord(0x2007, c.configWord);
        CommandContext commands{p.s};
        runCommand(commands, kCmdRead);
        ASSERT_EQ(p.s.sessionFailed, 0);
        EXPECT_EQ(p.ui.lastStatus(), c.status);
        const bool codeKept = !c.warnings.empty() && c.warnings[0] == kProtectedWarning;
        const bool cellsKept = !c.warnings.empty() && c.warnings.back() == kDataProtectedWarning;
        EXPECT_EQ(p.s.image.word(row.layout.codeOffset(7)), codeKept ? 0x0000 : 0x1234);
        EXPECT_EQ(p.s.image.at(row.layout.dataOffset(9)), cellsKept ? 0x00 : 0x5A);
        EXPECT_EQ(readWarnings(p.s.image, row, ReadParts{true, true}), c.warnings);
        // Only what was read is warned of.
        EXPECT_EQ(readWarnings(p.s.image, row, ReadParts{false, false}),
                  std::vector<std::string>{});
        EXPECT_TRUE(p.chip.violations().empty());
        // The memories themselves kept their contents.
        EXPECT_EQ(p.chip.programWord(7), 0x1234);
        EXPECT_EQ(p.chip.dataCell(9), 0x5A);
    }
}

}  // namespace
}  // namespace burnet
