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

}  // namespace
}  // namespace burnet::cli::test
