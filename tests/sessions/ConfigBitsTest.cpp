// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration word's bits a chip does not implement (the 16F62xA's
// 12-9) read as 1 on one chip and as 0 on another, as Microchip's two
// documents have it: the Write, write --fast and the Read's warnings hold on
// both, and a read-back compared in all 14 bits would not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/FastWriteSession.h"
#include "chip/ReadWarnings.h"
#include "chip/Sessions.h"
#include "support/EmulatedProgrammer.h"

namespace burnet {
namespace {

// Oscillator INTOSCIO, BOREN and MCLRE on, CP and CPD off, bits 12-9 set as
// the controls keep them.
constexpr uint16_t kWrittenWord = 0x3F70;
constexpr uint16_t kImplemented = 0x21FF;

struct Chip {
    sim::ChipKind kind;
    int device;
};
const Chip kChips[] = {
    {sim::ChipKind::PIC16F627A, 4},
    {sim::ChipKind::PIC16F628A, 5},
    {sim::ChipKind::PIC16F648A, 6},
};

// A programmer whose chip reads its unimplemented bits as the switch says,
// its image every program word, cell, ID word and the configuration word.
struct Bench : test::EmulatedProgrammer {
    Bench(const Chip& c, bool gapsZero)
        : EmulatedProgrammer(c.kind, sim::ChipModelSwitches{.configWordGapsReadZero = gapsZero}),
          row(deviceRow(s.devices, c.device)) {
        ui.device = c.device;
        s.portAddress = 0x378;
        s.options.autoChipErase = 1;
        s.options.confirmWriting = 0;
        for (uint32_t w = 0; w < row.codeWords; ++w) {
            s.image.putWord(row.layout.codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
        }
        for (uint32_t c = 0; c < row.dataBytes; ++c) {
            s.image.put(row.layout.dataOffset(c), static_cast<uint8_t>(c * 7 + 1));
        }
        for (uint32_t k = 0; k < 4; ++k) {
            s.image.putWord(row.layout.configOffset(0x2000 + k), 0x0A00 + k);
        }
        s.image.putWord(row.layout.configOffset(0x2007), kWrittenWord);
    }
    std::vector<std::string> violations() const {
        std::vector<std::string> out;
        for (const auto& v : chip.violations()) {
            out.push_back(v.what);
        }
        return out;
    }
    const DeviceEntry& row;
};

TEST(ConfigBits, EveryWriteVerifiesWhicheverWayTheUnimplementedBitsRead) {
    for (const Chip& c : kChips) {
        for (const bool gapsZero : {false, true}) {
            SCOPED_TRACE(std::string(sim::chipName(c.kind)) + (gapsZero ? " reading 0" : ""));
            Bench b(c, gapsZero);
            WriteSession(b.s);
            EXPECT_EQ(b.s.sessionFailed, 0);
            EXPECT_TRUE(b.ui.boxes.empty()) << b.ui.boxTexts().front();
            EXPECT_EQ(b.ui.lastStatus(), "Writing config complete...");
            const uint16_t held = b.chip.configWord(0x2007);
            EXPECT_EQ(held & kImplemented, kWrittenWord & kImplemented);
            // A verify of all 14 bits fails on the chip that follows the data sheet.
            EXPECT_EQ(held == kWrittenWord, !gapsZero) << std::hex << held;
            EXPECT_TRUE(b.violations().empty()) << b.violations().front();

            // write --fast of the same image finds the word there and leaves it.
            ImageMask named;
            named.set();
            const FastWriteResult again = FastWriteSession(b.s, named);
            EXPECT_EQ(b.s.sessionFailed, 0);
            EXPECT_TRUE(again.mismatches.empty());
            EXPECT_EQ(again.wordsProgrammed, 0u);
            EXPECT_FALSE(again.erased);
        }
    }
}

TEST(ConfigBits, WriteFastProgramsAChangedWordAndVerifiesIt) {
    for (const Chip& c : kChips) {
        for (const bool gapsZero : {false, true}) {
            SCOPED_TRACE(std::string(sim::chipName(c.kind)) + (gapsZero ? " reading 0" : ""));
            Bench b(c, gapsZero);
            ImageMask named;
            named.set();
            const FastWriteResult first = FastWriteSession(b.s, named);
            EXPECT_EQ(b.s.sessionFailed, 0);
            EXPECT_TRUE(first.mismatches.empty());
            // The watchdog on: only the configuration word changes.
            b.s.image.putWord(b.row.layout.configOffset(0x2007), kWrittenWord | 0x0004);
            const FastWriteResult second = FastWriteSession(b.s, named);
            EXPECT_EQ(b.s.sessionFailed, 0);
            EXPECT_TRUE(second.mismatches.empty());
            EXPECT_EQ(second.wordsProgrammed, 1u);
            EXPECT_EQ(b.chip.configWord(0x2007) & kImplemented,
                      (kWrittenWord | 0x0004) & kImplemented);
            EXPECT_TRUE(b.violations().empty()) << b.violations().front();
        }
    }
}

}  // namespace
}  // namespace burnet
