// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programmer the timed runs use: the emulated chip of --chip (a PIC 16F84
// unless told) behind the emulated adapter, opened by the programmer factory
// on the real clock, with every wait counted.

#include <memory>

#include "BenchUi.h"
#include "Benchmarks.h"
#include "RecordingClock.h"
#include "app/programmer/Programmer.h"
#include "platform/Clock.h"
#include "sim/EmulatedChip.h"

namespace burnet::bench {

struct BenchProgrammer {
    explicit BenchProgrammer(sim::ChipKind kind = options().chip,
                             sim::ChipModelSwitches switches = {})
        : chip(kind, switches) {}

    SteadyClock steady;
    RecordingClock clock{steady};
    sim::EmulatedChip chip;
    BenchUi ui;
    std::unique_ptr<Programmer> programmer =
        openProgrammer(emulatedChipChoice(), {.ui = &ui, .clock = &clock, .chip = &chip});
    State& s = programmer->state();
};

}  // namespace burnet::bench
