// SPDX-License-Identifier: GPL-3.0-or-later
// The line driver's pin sequences on an adapter that is no printer port: the
// emulated chip's pins driven straight. The chip must take the same words and
// see the same waveform as through the emulated printer-port adapter.

#include <gtest/gtest.h>

#include <vector>

#include "SimRig.h"
#include "link/LineSequences.h"
#include "sim/EmulatedLinePins.h"

namespace burnet::sim::test {
namespace {

// A conversation with the chip: program a word and a cell, read both back.
template <typename Enter, typename Command, typename Send, typename Read, typename Leave>
std::vector<int32_t> converse(VirtualClock& clock, Enter enter, Command command, Send send,
                              Read read, Leave leave) {
    std::vector<int32_t> words;
    enter();
    command(kLoadProgram);
    send(0x1234);
    command(kBeginProgramming);
    clock.sleepMs(kProgrammingWaitMs);
    command(kReadProgram);
    words.push_back(read());
    command(kLoadData);
    send(0x5A);
    command(kBeginProgramming);
    clock.sleepMs(kProgrammingWaitMs);
    command(kReadData);
    words.push_back(read());
    command(kIncrement);
    command(kReadProgram);
    words.push_back(read());
    leave();
    return words;
}

struct Waveform {
    std::vector<int32_t> words;
    std::vector<LineChange> changes;  // times from the start of the conversation
};

Waveform relativeTo(uint64_t startNs, std::vector<int32_t> words, const EmulatedChip& chip) {
    Waveform w{std::move(words), {}};
    for (LineChange c : chip.lineLog()) {
        c.ns -= startNs;
        w.changes.push_back(c);
    }
    return w;
}

TEST(LinePins, TheSequencesProgramAndReadTheChipThroughItsPinsAlone) {
    SimRig byPort;
    byPort.chip.clearLineLog();
    const uint64_t portStart = byPort.clock.nowNs();
    const Waveform port =
        relativeTo(portStart,
                   converse(
                       byPort.clock, [&] { enterProgramMode(byPort.s); },
                       [&](uint8_t c) { sendCommand(byPort.s, c); },
                       [&](uint16_t w) { sendDataWord(byPort.s, w); },
                       [&] { return readDataWord(byPort.s); }, [&] { leaveProgramMode(byPort.s); }),
                   byPort.chip);

    SimRig byPins;
    EmulatedLinePins pins(byPins.chip, byPins.clock);
    byPins.chip.clearLineLog();
    const uint64_t pinsStart = byPins.clock.nowNs();
    const int opensBefore = byPins.opens;
    const Waveform direct = relativeTo(
        pinsStart,
        converse(
            byPins.clock, [&] { pinsEnterProgramMode(byPins.s, pins, kStandardMclrWaits); },
            [&](uint8_t c) { pinsSendCommand(byPins.s, pins, c); },
            [&](uint16_t w) { pinsSendDataWord(byPins.s, pins, w); },
            [&] { return pinsReadDataWord(byPins.s, pins); },
            [&] { pinsLeaveProgramMode(byPins.s, pins); }),
        byPins.chip);

    EXPECT_EQ(direct.words, (std::vector<int32_t>{0x1234, 0x5A, kErasedWord}));
    EXPECT_EQ(byPins.chip.programWord(0), 0x1234);
    EXPECT_EQ(byPins.chip.dataCell(0), 0x5A);
    EXPECT_EQ(byPins.opens, opensBefore);  // no printer port was opened
    EXPECT_TRUE(byPins.chip.violations().empty());
    EXPECT_FALSE(byPins.chip.inProgrammingMode());

    EXPECT_EQ(direct.words, port.words);
    ASSERT_EQ(direct.changes.size(), port.changes.size());
    ASSERT_FALSE(direct.changes.empty());
    for (size_t i = 0; i < port.changes.size(); ++i) {
        EXPECT_EQ(direct.changes[i].ns, port.changes[i].ns) << i;
        EXPECT_EQ(direct.changes[i].line, port.changes[i].line) << i;
        EXPECT_EQ(direct.changes[i].level, port.changes[i].level) << i;
    }
}

// A new MCLR level takes clock and data low with it; supply off leaves MCLR
// without its level.
TEST(LinePins, AnMclrChangeTakesClockAndDataLow) {
    VirtualClock clock;
    EmulatedChip chip;
    EmulatedLinePins pins(chip, clock);
    pins.set(clockTo(true));
    pins.set(dataTo(DataDrive::Released));
    EXPECT_TRUE(chip.dataLine());
    pins.set(mclrTo(MclrDrive::Vpp));
    EXPECT_EQ(chip.mclr(), MclrLevel::Vpp);
    EXPECT_FALSE(chip.dataLine());
    PinLevels off;
    off.vdd = false;
    pins.set(off);
    EXPECT_EQ(chip.mclr(), MclrLevel::Gnd);
    PinLevels on;
    on.vdd = true;
    pins.set(on);
    EXPECT_EQ(chip.mclr(), MclrLevel::Vpp);
}

}  // namespace
}  // namespace burnet::sim::test
