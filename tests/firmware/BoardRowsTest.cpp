// SPDX-License-Identifier: GPL-3.0-or-later
// The board's row frames, its entry by the key and the ceiling of a 9 V
// chip, under simavr: a row of one does what a word block does, the key
// goes out bit for bit with MCLR held low and no VPP made, and a chip said
// to take 9 V at most sees no 13 V by any frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RawBoard.h"
#include "firmware/core/BoardFrames.h"

namespace burnet {
namespace {

using sim::ChipKind;
using test::RawBoard;

const std::string kIdentity = "#Iburnet-board " BURNET_BOARD_FIRMWARE_VERSION " 3";
constexpr uint8_t kClockBit = 0x01;  // D8, PORTB
constexpr uint8_t kDataBit = 0x02;   // D9, PORTB

// What one board does with a frame in programming mode, and what the chip
// then holds at words 0 to 3.
struct Outcome {
    std::vector<std::string> lines;
    std::vector<uint16_t> words;
};

Outcome carryOut(const std::string& frame) {
    RawBoard raw(ChipKind::PIC16F84A);
    raw.send("6P");
    raw.runMs(200);
    raw.lines();
    raw.send(frame);
    raw.runMs(200);
    Outcome out{raw.lines(), {}};
    for (uint32_t w = 0; w < 4; ++w) {
        out.words.push_back(raw.chip.programWord(w));
    }
    EXPECT_TRUE(raw.chip.violations().empty());
    return out;
}

TEST(BoardRows, ARowOfOneWordProgramsAndReadsBackAsAWordBlock) {
    const Outcome words = carryOut("#C080A03123400553FFE\r");
    // Load 2, a row of 1, Begin Programming 8 and no end, 10000 us, none after.
    const Outcome rows = carryOut("#R020108002710000003123400553FFE\r");
    EXPECT_EQ(words.lines, std::vector<std::string>{"#C080A03123400553FFE"});
    EXPECT_EQ(rows.lines, std::vector<std::string>{"#R020108002710000003123400553FFE"});
    EXPECT_EQ(rows.words, words.words);
    EXPECT_EQ(rows.words, (std::vector<uint16_t>{0x1234, 0x0055, 0x3FFE, 0x3FFF}));
}

// The key's entry: VDD on with MCLR held low, 33 clocks whose first 32 carry
// "MCHP" least significant bit first, MCLR low throughout and no VPP made.
TEST(BoardRows, TheKeysEntryClocksMchpInWithMclrHeldLowAndNoVpp) {
    RawBoard raw(ChipKind::PIC16F84A);
    raw.send("#V030001\r6P");
    raw.runMs(400);
    EXPECT_EQ(raw.lines(), (std::vector<std::string>{"#V030001", kIdentity, "POK"}));
    uint32_t key = 0;
    int clocks = 0;
    bool clockWas = false;
    for (const auto& r : raw.board.lineRecord()) {
        const bool clock = (r.ddrB & r.portB & kClockBit) != 0;
        const uint8_t on = r.ddrD & r.portD;
        if (clockWas && !clock) {
            EXPECT_TRUE(on & RawBoard::kVddOnBit) << "a clock without VDD";
            EXPECT_TRUE(on & RawBoard::kMclrLowBit) << "MCLR let go during the key";
            if (clocks < 32 && (r.portB & kDataBit)) {
                key |= 1u << clocks;
            }
            ++clocks;
        }
        clockWas = clock;
        EXPECT_FALSE(on & RawBoard::kVppOnBit) << "VPP on MCLR in the key's entry";
    }
    EXPECT_EQ(clocks, 33);
    EXPECT_EQ(key, 0x4D434850u);
    EXPECT_FALSE(raw.pumpAt13VSince(0));
    EXPECT_FALSE(raw.board.pgmHigh());
    raw.send("6O");
    raw.runMs(20);
    EXPECT_EQ(raw.lines(), std::vector<std::string>{"OK"});
    EXPECT_FALSE(raw.board.vddOn());
}

// Once told that its chip takes 9 V at most, the board refuses 13 V by the
// voltage frame, by an entry with no voltage frame before it and by the
// board test's levels, until a voltage frame says otherwise.
TEST(BoardRows, AChipOf9VAtMostIsNeverGiven13V) {
    RawBoard raw(ChipKind::PIC16F84A);
    const std::string refused =
        "#Fthe chip was said to take 9 V at most on MCLR: no 13 V entry until the board has been "
        "left idle for 10 s";
    struct Step {
        const char* bytes;
        std::vector<std::string> replies;
    };
    const Step steps[] = {
        {"#V010001\r6P", {"#V010001", kIdentity, "POK"}},
        {"6O", {"OK"}},
        {"6P", {refused, kIdentity, "OK"}},
        {"#V0000\r", {"#V?"}},
        {"#L02\r", {"#L?"}},
        {"#V0100\r6P", {"#V0100", kIdentity, "POK"}},  // the ceiling stays
        {"6O", {"OK"}},
        {"#V000000\r6P", {"#V000000", kIdentity, "POK"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bytes);
        raw.send(s.bytes);
        raw.runMs(400);
        EXPECT_EQ(raw.lines(), s.replies);
        if (std::string(s.bytes) != "#V000000\r6P") {
            EXPECT_FALSE(raw.pumpAt13VSince(0)) << "13 V made for a chip of 9 V at most";
        }
    }
    EXPECT_TRUE(raw.board.vppOnMclr());
    EXPECT_FALSE(raw.board.vpp9V());
}

}  // namespace
}  // namespace burnet
