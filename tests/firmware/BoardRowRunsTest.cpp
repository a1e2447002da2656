// SPDX-License-Identifier: GPL-3.0-or-later
// write --fast through the board's firmware in simavr on the row chips:
// changed rows that follow one another go in shared row frames (a run
// longer than a frame split over two), rows apart in frames of their own,
// and the chip ends holding every wanted word, the other rows untouched.
// Changed data cells that follow one another go in row frames of one data
// word, as many as a frame takes; the cells that stay go untouched.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "chip/DeviceTable.h"
#include "chip/FastWriteSession.h"
#include "chip/State.h"
#include "firmware/rig/PairCountingLine.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "sim/EmulatedChip.h"
#include "sim/SimPort.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

struct Case {
    const char* chip;
    // The rows that change, in rows of the chip's write; the last is the chip's last row.
    std::set<uint32_t> rows;
    uint32_t rowsWritten;
    uint32_t rowFrames;  // the program rows' frames and the cells'
    uint32_t cellsProgrammed;
};

// The cells that change: a run longer than a frame's 64, one alone, the last.
bool cellChanges(uint32_t c, uint32_t cells) {
    return c < 70 || c == 100 || c == cells - 1;
}

// The 16F877A writes rows of 8 and rewrites them in place (a frame takes 8
// rows) and takes the data memory's bulk erase as the quicker way: every
// cell but the two wanted erased (60 and 146) goes in frames of cells, 64 a
// frame. The 16F88 writes rows of 4 after an erase row of 32, which takes in
// the rows beside the one that changes: each erase row's 8 rows in one frame
// of their own, written after its erase; its cells, each erased first, go
// by the link's plain frames.
const Case kCases[] = {
    {"16F877A", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 30, 31, 1023}, 14, 5 + 5, 254},
    {"16F88", {0, 1, 2, 9, 40, 1023}, 32, 4, 72},
};

class BoardRowRuns : public ::testing::TestWithParam<Case> {};

TEST_P(BoardRowRuns, RowsThatFollowOnShareFramesAndTheChipHoldsEveryWantedWord) {
    const Case& c = GetParam();
    sim::SimMapping mapping;
    std::string error;
    ASSERT_TRUE(sim::parseSimMapping(std::string("sim,") + c.chip, mapping, error)) << error;
    sim::EmulatedChip chip(mapping.kind);
    chip.setLineLogging(false);
    rig::SimavrBoard board{chip};
    ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
    rig::BoardClock clock{board};
    uint32_t rowFrames = 0;
    PortBank ports{[](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; }};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{[&](const std::string&, SerialOpenFailure&) {
        return std::make_unique<rig::PairCountingLine>(board, '#', 'R', rowFrames);
    }};
    s.portAddress = 3;
    s.serial = &serial;
    board.runUntilNs(100000000);
    const int device = deviceIndexByShortName(c.chip);
    ui.device = device;
    const DeviceEntry& row = deviceRow(s.devices, device);
    s.imageLayout = row.layout;
    const uint32_t rowWords = row.rows.words;
    const uint32_t words = chip.programWords();
    ASSERT_EQ(*c.rows.rbegin(), words / rowWords - 1);
    ImageMask named;
    for (uint32_t w = 0; w < words; ++w) {
        const uint16_t held = (w * 0x35 + 0x0777) & 0x3FFF;
        chip.setProgramWord(w, held);
        const bool changes = c.rows.count(w / rowWords) != 0;
        s.image.putWord(row.layout.codeOffset(w), changes ? held ^ 0x1041 : held);
        named[row.layout.codeOffset(w)] = named[row.layout.codeOffset(w) + 1] = true;
    }
    const uint32_t cells = chip.dataCells();
    for (uint32_t c = 0; c < cells; ++c) {
        const uint8_t held = static_cast<uint8_t>(c * 7 + 1);
        chip.setDataCell(c, held);
        const size_t at = row.layout.dataOffset(c);
        s.image.put(at, cellChanges(c, cells) ? static_cast<uint8_t>(held ^ 0x5A) : held);
        named[at] = true;
    }
    const FastWriteResult result = FastWriteSession(s, named);
    ASSERT_FALSE(s.sessionFailed) << ui.lastStatus();
    // The write's confirmation alone: no verify error.
    ASSERT_EQ(ui.boxTexts().size(), 1u);
    EXPECT_NE(ui.boxTexts()[0].find("Are you sure"), std::string::npos) << ui.boxTexts()[0];
    EXPECT_FALSE(result.erased);
    uint32_t wrong = 0;
    for (uint32_t w = 0; w < words; ++w) {
        const uint16_t wanted = s.image.word(row.layout.codeOffset(w));
        wrong += chip.programWord(w) != wanted ? 1 : 0;
        if (wrong == 1 && chip.programWord(w) != wanted) {
            ADD_FAILURE() << "word 0x" << std::hex << w << " holds 0x" << chip.programWord(w)
                          << ", wanted 0x" << wanted;
        }
    }
    for (uint32_t c = 0; c < cells; ++c) {
        const uint8_t wanted = s.image.at(row.layout.dataOffset(c));
        wrong += chip.dataCell(c) != wanted ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(result.cellsProgrammed, c.cellsProgrammed);
    EXPECT_EQ(result.rowsWritten, c.rowsWritten);
    EXPECT_EQ(rowFrames, c.rowFrames);
    EXPECT_TRUE(chip.violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, BoardRowRuns, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.chip); });

}  // namespace
}  // namespace burnet
