// SPDX-License-Identifier: GPL-3.0-or-later
// --trace: the VCD file is read back by a reader written here from the
// format's definition, and the bits on its clock and data lines must be the
// chip conversation the command holds.

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "VcdReader.h"

namespace burnet::cli::test {
namespace {

// The data level at every falling clock edge, as the chip takes the bits,
// and where MCLR was at the programming voltage.
struct Bits {
    std::vector<bool> taken;
    size_t rises = 0;
    uint64_t firstRise = 0, lastFall = 0, vppOn = 0, vppOff = 0;
};

Bits bitsOf(const Vcd& vcd) {
    Bits bits;
    std::map<std::string, bool> level = vcd.initial;
    for (const Change& c : vcd.changes) {
        if (c.wire == "clock" && c.level != level["clock"]) {
            if (c.level) {
                bits.firstRise = bits.rises == 0 ? c.ns : bits.firstRise;
                ++bits.rises;
            } else {
                bits.taken.push_back(level["data"]);
                bits.lastFall = c.ns;
            }
        }
        if (c.wire == "mclr_vpp" && c.level != level["mclr_vpp"]) {
            (c.level ? bits.vppOn : bits.vppOff) = c.ns;
        }
        level[c.wire] = c.level;
    }
    return bits;
}

uint32_t field(const std::vector<bool>& bits, size_t& at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count && at + i < bits.size(); ++i) {
        value |= static_cast<uint32_t>(bits[at + i]) << i;
    }
    at += count;
    return value;
}

TEST(Trace, EraseOnTheLinesIsTheEraseSequence) {
    TempDir dir;
    const RunResult run =
        runCliProgram({"--port", "sim", "--yes", "--trace", "erase.vcd", "erase"}, dir.path());
    ASSERT_EQ(run.exit, 0) << run.err;
    const Vcd vcd = parseVcd(readBytes(dir.file("erase.vcd")));
    ASSERT_TRUE(vcd.ok) << vcd.error;
    EXPECT_EQ(vcd.timescale, "1ns");

    // Load Configuration with 0x3FFF, seven Increment Address, 1 7 8, 1 7,
    // then Load Data for Data Memory with 0x3FFF, 1 7 8, 1 7 for the data
    // memory: 6-bit commands and 16-bit words, least significant bit first.
    const Bits bits = bitsOf(vcd);
    EXPECT_EQ(bits.rises, (1 + 7 + 3 + 2) * 6 + 16u + (1 + 3 + 2) * 6 + 16u);
    ASSERT_EQ(bits.taken.size(), bits.rises);
    size_t at = 0;
    EXPECT_EQ(field(bits.taken, at, 6), 0u);
    const uint32_t word = field(bits.taken, at, 16);
    EXPECT_EQ((word >> 1) & 0x3FFF, 0x3FFFu);
    EXPECT_EQ(word & 0x8001, 0u) << "start and stop bits";
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(field(bits.taken, at, 6), 6u) << "increment " << i;
    }
    for (uint32_t command : {1u, 7u, 8u, 1u, 7u}) {
        EXPECT_EQ(field(bits.taken, at, 6), command);
    }
    EXPECT_EQ(field(bits.taken, at, 6), 3u);
    const uint32_t cells = field(bits.taken, at, 16);
    EXPECT_EQ((cells >> 1) & 0x3FFF, 0x3FFFu);
    for (uint32_t command : {1u, 7u, 8u, 1u, 7u}) {
        EXPECT_EQ(field(bits.taken, at, 6), command);
    }
    // All of it in programming mode, which begins after the pauses of the entry.
    EXPECT_GE(bits.vppOn, 1200000000u);  // Vcc 1000 ms, GND 200 ms
    EXPECT_LT(bits.vppOn, bits.firstRise);
    EXPECT_GT(bits.vppOff, bits.lastFall);
}

TEST(Trace, WriteHasOneClockPulsePerBitSent) {
    TempDir dir;
    // A file that names one word: the write still sends every word of the device.
    writeBytes(dir.file("one.hex"), ":020000008A0173\r\n:00000001FF\r\n");
    const RunResult run = runCliProgram(
        {"--port", "sim", "--device", "16F83", "--yes", "--trace", "w.vcd", "write", "one.hex"},
        dir.path());
    ASSERT_EQ(run.exit, 0) << run.err;
    const Vcd vcd = parseVcd(readBytes(dir.file("w.vcd")));
    ASSERT_TRUE(vcd.ok) << vcd.error;
    const size_t erase = (1 + 7 + 3 + 2) * 6 + 16 + (1 + 3 + 2) * 6 + 16;
    const size_t perWord = 6 + 16 + 6 + 6 + 16 + 6;  // load, word, program, read, word, increment
    const size_t config = 6 + 16 + 16 * perWord;     // Load Configuration, then 16 words
    EXPECT_EQ(bitsOf(vcd).rises, erase + 512 * perWord + config);
}

// Every clock pulse of the trace: when it rose and fell, the data level the
// chip took at the fall, and which entry into programming mode it belongs to.
struct Pulse {
    uint64_t rise = 0, fall = 0;
    bool bit = false;
    int entry = 0;
};

std::vector<Pulse> pulsesOf(const Vcd& vcd) {
    std::vector<Pulse> pulses;
    std::map<std::string, bool> level = vcd.initial;
    int entry = 0;
    for (const Change& c : vcd.changes) {
        if (c.wire == "mclr_vpp" && c.level && !level["mclr_vpp"]) {
            ++entry;
        }
        if (c.wire == "clock" && c.level != level["clock"]) {
            if (c.level) {
                pulses.push_back({c.ns, 0, false, entry});
            } else if (!pulses.empty()) {
                pulses.back().fall = c.ns;
                pulses.back().bit = level["data"];
            }
        }
        level[c.wire] = c.level;
    }
    return pulses;
}

// After each Begin Programming (8), the time until the next clock edge, by
// what was loaded before it: a word for program or configuration memory
// (Load Data 2) or a data cell (Load Data 3).
struct CycleWaits {
    std::vector<uint64_t> afterWord, afterCell;
};

CycleWaits cycleWaitsOf(const std::vector<Pulse>& pulses) {
    CycleWaits waits;
    int load = -1;
    for (size_t at = 0; at + 6 <= pulses.size();) {
        const int entry = pulses[at].entry;
        uint32_t command = 0;
        for (size_t i = 0; i < 6; ++i) {
            command |= static_cast<uint32_t>(pulses[at + i].bit) << i;
        }
        const uint64_t end = pulses[at + 5].fall;
        at += 6;
        if (command <= 5 && command != 1) {
            at += 16;  // the data word of a load or a read
            load = command == 2 || command == 3 ? static_cast<int>(command) : load;
        }
        if (command == 8 && at < pulses.size() && pulses[at].entry == entry) {
            (load == 3 ? waits.afterCell : waits.afterWord).push_back(pulses[at].rise - end);
        }
    }
    return waits;
}

// A 16F627A's Write on the lines: every program and configuration word
// gets at least DS41196G's TPROG of 4 ms after its Begin Programming, every
// cell its TDPROG of 6 ms.
TEST(Trace, A16F62xAWriteWaitsTheLongestCycleAfterEveryBeginProgramming) {
    TempDir dir;
    writeBytes(dir.file("one.hex"), ":020000008A0173\r\n:02420000550067\r\n:00000001FF\r\n");
    const RunResult run = runCliProgram({"--port", "sim,16F627A", "--device", "16F627A", "--yes",
                                         "--trace", "w.vcd", "write", "one.hex"},
                                        dir.path());
    ASSERT_EQ(run.exit, 0) << run.err;
    const Vcd vcd = parseVcd(readBytes(dir.file("w.vcd")));
    ASSERT_TRUE(vcd.ok) << vcd.error;
    const CycleWaits waits = cycleWaitsOf(pulsesOf(vcd));
    // 1024 program words, 4 ID words and the configuration word; 128 cells.
    EXPECT_EQ(waits.afterWord.size(), 1024u + 5u);
    EXPECT_EQ(waits.afterCell.size(), 128u);
    for (size_t i = 0; i < waits.afterWord.size(); ++i) {
        ASSERT_GE(waits.afterWord[i], 4000000u) << "word " << i;
    }
    for (size_t i = 0; i < waits.afterCell.size(); ++i) {
        ASSERT_GE(waits.afterCell[i], 6000000u) << "cell " << i;
    }
}

}  // namespace
}  // namespace burnet::cli::test
