// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An emulated chip on the emulated adapter, driven through the real line
// driver on virtual time, with the few chip conversations the tests need.
// It leaves the chip's timing violations to the tests, some of which cause
// them on purpose.

#include <cstdint>

#include "link/LineOps.h"
#include "link/LinkState.h"
#include "link/ProgrammerLink.h"
#include "support/EmulatedProgrammer.h"

namespace burnet::sim::test {

inline constexpr uint8_t kLoadConfiguration = 0;
inline constexpr uint8_t kLoadProgram = 2;
inline constexpr uint8_t kLoadData = 3;
inline constexpr uint8_t kReadProgram = 4;
inline constexpr uint8_t kReadData = 5;
inline constexpr uint8_t kIncrement = 6;
inline constexpr uint8_t kBeginProgramming = 8;
inline constexpr uint32_t kProgrammingWaitMs = 12;

struct SimRig : burnet::test::EmulatedProgrammer {
    explicit SimRig(ChipKind kind = ChipKind::PIC16F84, ChipModelSwitches switches = {})
        : EmulatedProgrammer(kind, switches) {
        s.portAddress = 0x378;
    }

    void enter() { enterProgramMode(s); }
    void leave() { leaveProgramMode(s); }
    void increment(uint32_t times = 1) {
        for (uint32_t i = 0; i < times; ++i) {
            sendCommand(s, kIncrement);
        }
    }
    // Load, Begin Programming and the wait, at the current address.
    void program(uint8_t load, uint16_t word) {
        sendCommand(s, load);
        sendDataWord(s, word);
        sendCommand(s, kBeginProgramming);
        clock.sleepMs(kProgrammingWaitMs);
    }
    int32_t read(uint8_t command) {
        sendCommand(s, command);
        return readDataWord(s);
    }
    void loadConfiguration() {
        sendCommand(s, kLoadConfiguration);
        sendDataWord(s, 0x3FFF);
    }
    // The erase that also clears a code-protected chip.
    void eraseSequence() {
        loadConfiguration();
        increment(7);
        sendCommand(s, 1);
        sendCommand(s, 7);
        sendCommand(s, kBeginProgramming);
        clock.sleepMs(kProgrammingWaitMs);
        sendCommand(s, 1);
        sendCommand(s, 7);
        clock.sleepMs(kProgrammingWaitMs);
    }
};

}  // namespace burnet::sim::test
