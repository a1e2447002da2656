// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole programmer on the bench, opened by the programmer factory: the
// emulated chip behind the emulated printer-port adapter on virtual time, the
// state record and the scripted user. As a fixture it fails the test on any
// timing violation the chip saw.

#include <gtest/gtest.h>

#include <memory>

#include "app/programmer/Programmer.h"
#include "sim/EmulatedChip.h"
#include "support/ScriptedUi.h"

namespace burnet::test {

struct EmulatedProgrammer {
    explicit EmulatedProgrammer(sim::ChipKind kind = sim::ChipKind::PIC16F84,
                                sim::ChipModelSwitches switches = {})
        : chip(kind, switches) {}

    sim::EmulatedChip chip;
    ScriptedUi ui;
    int opens = 0;  // how often the bank opened the port
    std::unique_ptr<Programmer> programmer = openProgrammer(
        emulatedChipChoice(), {.ui = &ui,
                               .time = ProgrammerTime::Virtual,
                               .chip = &chip,
                               .tap = [this](uint32_t, std::unique_ptr<PortIo> port) {
                                   ++opens;
                                   return port;
                               }});
    VirtualClock& clock = *programmer->virtualClock();
    sim::EmulatedAdapter& adapter = *programmer->adapter();
    PortBank& ports = programmer->ports();
    State& s = programmer->state();
};

class EmulatedProgrammerTest : public ::testing::Test, public EmulatedProgrammer {
protected:
    explicit EmulatedProgrammerTest(sim::ChipKind kind = sim::ChipKind::PIC16F84,
                                    sim::ChipModelSwitches switches = {})
        : EmulatedProgrammer(kind, switches) {}

    void TearDown() override {
        for (const auto& v : chip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }
};

}  // namespace burnet::test
