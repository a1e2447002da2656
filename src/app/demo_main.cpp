// SPDX-License-Identifier: GPL-3.0-or-later
// Demonstration on the emulated chip: a whole PIC 16F84 image is written
// through the printer-port line driver, read back and compared.
//
//   burnet-demo [--real-time]
//
// Virtual time by default, so the demonstration takes no time; with
// --real-time the chip's waits and the clock ticks take as long as on a chip.

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/DemoUi.h"
#include "app/programmer/Programmer.h"
#include "chip/ChipOperations.h"
#include "sim/EmulatedChip.h"

using namespace burnet;

namespace {

void fillDemoImage(State& s) {
    for (uint32_t w = 0; w < 1024; ++w) {
        s.image.putWord(codeOffset(w), (0x2800 + w * 7) & 0x3FFF);
    }
    for (uint32_t id = 0; id < 4; ++id) {
        s.image.putWord(configOffset(0x2000 + id), 0x0B + id);
    }
    s.image.putWord(configOffset(0x2007), 0x3FF1);  // XT, no watchdog, power-up timer, no CP
    for (uint32_t c = 0; c < kDataCells; ++c) {
        s.image.put(dataOffset(c), static_cast<uint8_t>(c * 5 + 1));
    }
}

void clearChipAreas(State& s) {
    for (size_t i = 0; i < kChipBytes; ++i) {
        s.image.put(i, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool realTime = argc > 1 && std::strcmp(argv[1], "--real-time") == 0;
    sim::EmulatedChip chip(sim::ChipKind::PIC16F84);
    DemoUi ui;
    const std::unique_ptr<Programmer> programmer = openProgrammer(
        emulatedChipChoice(), {.ui = &ui,
                               .time = realTime ? ProgrammerTime::Real : ProgrammerTime::Virtual,
                               .chip = &chip});
    State& s = programmer->state();

    std::printf(
        "Burnet 84 demonstration: PIC 16F84 on the emulated printer-port adapter at 0x278\n");
    std::printf("(%s)\n\n", realTime ? "real time: about half a minute"
                                     : "virtual time; --real-time for the chip's own pace");
    fillDemoImage(s);
    const auto written = s.image.snapshot();

    eraseChip(s);
    writeCode(s, 1024);
    writeData(s);
    writeConfig(s);
    clearChipAreas(s);
    readCode(s, 1024);
    readData(s);
    readConfig(s);

    const auto read = s.image.snapshot();
    size_t differing = 0;
    for (size_t i = 0; i < 0x820; ++i) {
        differing += read[i] != written[i];
    }
    for (size_t i = kDataArea; i < kChipBytes; ++i) {
        differing += read[i] != written[i];
    }

    std::printf("\n");
    if (VirtualClock* clock = programmer->virtualClock()) {
        std::printf("Chip time: %.3f s (%llu ms of waits, %llu clock ticks)\n",
                    static_cast<double>(clock->nowNs()) / 1e9,
                    static_cast<unsigned long long>(clock->sleptMs()),
                    static_cast<unsigned long long>(clock->ticks()));
    }
    std::printf("Timing violations seen by the chip: %zu\n", chip.violations().size());
    if (s.sessionFailed || differing != 0 || !chip.violations().empty()) {
        std::printf("Outcome: FAILED (%zu image bytes differ)\n", differing);
        return 1;
    }
    std::printf(
        "Outcome: 1024 program words, 64 data cells and 16 configuration words "
        "written, read back and identical.\n");
    return 0;
}
