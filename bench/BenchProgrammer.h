#pragma once
// The programmer the timed runs use: the emulated PIC 16F84 behind the
// emulated adapter, opened by the programmer factory on the real clock, with
// every wait counted.

#include <memory>

#include "BenchUi.h"
#include "RecordingClock.h"
#include "app/programmer/Programmer.h"
#include "platform/Clock.h"
#include "sim/EmulatedChip.h"

namespace burnet::bench {

struct BenchProgrammer {
    SteadyClock steady;
    RecordingClock clock{steady};
    sim::EmulatedChip chip{sim::ChipKind::PIC16F84};
    BenchUi ui;
    std::unique_ptr<Programmer> programmer =
        openProgrammer(emulatedChipChoice(), {.ui = &ui, .clock = &clock, .chip = &chip});
    State& s = programmer->state();
};

}  // namespace burnet::bench
