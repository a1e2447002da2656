// SPDX-License-Identifier: GPL-3.0-or-later
// What work that was cut short had done to the chip, from its operations.

#include "chip/WrittenSoFar.h"

#include <gtest/gtest.h>

namespace burnet::test {
namespace {

TEST(WrittenSoFar, SaysWhatEachOperationDidToTheChip) {
    const struct {
        std::vector<OperationProgress> operations;
        const char* said;
        bool unfinished;
    } cases[] = {
        {{}, "Nothing had been written to the chip.", false},
        {{{"Reading Code Area into Buffer...", 300, 1024, false}},
         "Nothing had been written to the chip.",
         false},
        {{{"Chip erase procedure", 0, 0, false}},
         "The chip erase was cut short.\nThe chip does not hold the buffer: write it again "
         "before use.",
         true},
        {{{"Chip erase procedure", 0, 0, true},
          {"Writing Buffer into Code Mem...", 1024, 1024, true},
          {"Writing Buffer to Data Area...", 17, 64, false}},
         "The chip was erased.\nThe program memory was written (1024 words).\nThe data memory "
         "was written up to 0x2110 (17 of 64 cells); the rest was not.\nThe chip does not hold "
         "the buffer: write it again before use.",
         true},
        {{{"Writing Configmem from Buffer...", 5, 8, false}},
         "The configuration memory was written up to 0x2004 (5 of 8 words); the rest was "
         "not.\nThe chip does not hold the buffer: write it again before use.",
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writtenSoFar(c.operations), c.said);
        EXPECT_EQ(chipLeftUnfinished(c.operations), c.unfinished) << c.said;
    }
}

// A chip whose configuration memory lies at 0x8000 and its cells at 0xF000.
TEST(WrittenSoFar, NamesTheAddressesOfTheChipsOwnBases) {
    const ImageLayout layout = packedLayout(2048, 256, 0x8000, 0xF000, 0x8006);
    EXPECT_EQ(writtenSoFar({{"Writing Buffer to Data Area...", 17, 256, false},
                            {"Writing Configmem from Buffer...", 5, 9, false}},
                           layout),
              "The data memory was written up to 0xF010 (17 of 256 cells); the rest was not.\n"
              "The configuration memory was written up to 0x8004 (5 of 9 words); the rest was "
              "not.\nThe chip does not hold the buffer: write it again before use.");
}

}  // namespace
}  // namespace burnet::test
