// SPDX-License-Identifier: GPL-3.0-or-later
// A full PIC12F675 Write on the emulated adapter with the real clock, the
// faithful Write and write --fast, each over a chip that holds another
// program: the factory calibration read before the erase, put back and
// verified after it. Set against the chip's floor: its programming cycles
// at the chip's own times (the erase's two bulk erases, every word, ID
// word, configuration word and cell, the OSCCAL word and BG bits put back)
// and every clock pulse the chip took at one timer period a half clock, the
// least the line driver makes; the cycles alone are noted beside.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchProgrammer.h"
#include "Benchmarks.h"
#include "Figures.h"
#include "chip/FastWriteSession.h"
#include "chip/Sessions.h"
#include "platform/TickDelay.h"

namespace burnet::bench {

namespace {

struct Row {
    const char* name;
    const char* key;
    const char* label;
    bool fast;
};

const Row kRows[] = {
    {"Write/Full/12F675", "calibrated.write.12f675",
     "Write 12F675, 1023 words + 128 cells, calibration kept", false},
    {"FastWrite/Full/12F675", "calibrated.fast.12f675",
     "write --fast 12F675, 1023 words + 128 cells, calibration kept", true},
};

// The words and cells of the image: the OSCCAL word left to the chip.
struct Rig : BenchProgrammer {
    explicit Rig(sim::ChipKind kind) : BenchProgrammer(kind) {
        s.portAddress = 0x378;
        ui.device = deviceIndexOf(kind);
        chip.setLineLogging(false);
        row = &deviceRow(s.devices, ui.device);
        s.imageLayout = row->layout;
        for (uint32_t w = 0; w + 1 < chip.programWords(); ++w) {
            chip.setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
            s.image.putWord(row->layout.codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
        }
        s.image.putWord(row->layout.codeOffset(chip.programWords() - 1), 0x3FFF);
        for (uint32_t id = 0; id < 4; ++id) {
            s.image.putWord(row->layout.configOffset(0x2000 + id), 0x3F00 + id);
        }
        s.image.putWord(row->layout.configOffset(0x2007), 0x3FC4);
        for (uint32_t c = 0; c < chip.dataCells(); ++c) {
            chip.setDataCell(c, static_cast<uint8_t>(0xFF - c));
            s.image.put(row->layout.dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
        }
    }
    const DeviceEntry* row = nullptr;
};

// The chip's own cycle times for what a full Write makes it do.
double chipFloorNs(const DeviceEntry& row, uint32_t words, uint32_t cells) {
    const ChipFacts& f = *row.facts;
    const double ms = 2.0 * f.eraseCycle.ms +
                      (words + 5 + 2) * static_cast<double>(f.wordCycle.ms) +
                      cells * static_cast<double>(f.cellCycle.ms);
    return ms * 1e6;
}

std::string mismatch(Rig& rig, uint16_t osccal, uint16_t bg) {
    const ImageLayout& l = rig.row->layout;
    const uint32_t words = rig.chip.programWords();
    for (uint32_t w = 0; w + 1 < words; ++w) {
        if (rig.chip.programWord(w) != rig.s.image.word(l.codeOffset(w))) {
            return "program word " + std::to_string(w) + " differs";
        }
    }
    for (uint32_t c = 0; c < rig.chip.dataCells(); ++c) {
        if (rig.chip.dataCell(c) != rig.s.image.at(l.dataOffset(c))) {
            return "data cell " + std::to_string(c) + " differs";
        }
    }
    if (rig.chip.programWord(words - 1) != osccal || (rig.chip.configWord(0x2007) & 0x3000) != bg) {
        return "the calibration was not kept";
    }
    return {};
}

void calibratedWrite(benchmark::State& state, const Row& info) {
    const sim::ChipKind kind = static_cast<sim::ChipKind>(deviceIndexByShortName("12F675"));
    std::vector<double> walls;
    double floorNs = 0;
    double cyclesNs = 0;
    double waitsNs = 0;
    uint64_t sleptMs = 0;
    uint64_t ticks = 0;
    for (auto _ : state) {
        Rig rig(kind);
        const uint16_t osccal = rig.chip.programWord(rig.chip.programWords() - 1);
        const uint16_t bg = rig.chip.configWord(0x2007) & 0x3000;
        ImageMask named;
        for (size_t i = 0; i < rig.row->layout.imageBytes; ++i) {
            named.set(i);
        }
        named.reset(rig.row->layout.codeOffset(rig.chip.programWords() - 1));
        named.reset(rig.row->layout.codeOffset(rig.chip.programWords() - 1) + 1);
        std::fprintf(stderr, "bench: %s, run %zu of %lld...\n", info.name, walls.size() + 1,
                     static_cast<long long>(state.max_iterations));
        const uint64_t start = monotonicNs();
        if (info.fast) {
            FastWriteSession(rig.s, named);
        } else {
            WriteSession(rig.s);
        }
        const uint64_t end = monotonicNs();
        state.SetIterationTime(static_cast<double>(end - start) * 1e-9);
        std::string failure;
        if (rig.s.sessionFailed || !rig.ui.errors.empty()) {
            failure = "the write failed: " + rig.ui.lastStatus;
        } else if (!rig.chip.violations().empty()) {
            failure = std::to_string(rig.chip.violations().size()) +
                      " timing violations, the first: " + rig.chip.violations().front().what;
        } else {
            failure = mismatch(rig, osccal, bg);
        }
        if (!failure.empty()) {
            recordFailure(info.key, info.label, failure);
            state.SkipWithError(failure.c_str());
            return;
        }
        walls.push_back(static_cast<double>(end - start));
        cyclesNs = chipFloorNs(*rig.row, rig.chip.programWords() - 1, rig.chip.dataCells());
        floorNs = cyclesNs + static_cast<double>(rig.chip.clockPulses()) * 2 * kTimerPeriodNs;
        waitsNs = rig.clock.floorNs();
        sleptMs = rig.clock.sleptMs();
        ticks = rig.clock.ticks();
    }
    double total = 0;
    for (const double w : walls) {
        total += w;
    }
    Figure f;
    f.key = info.key;
    f.label = std::string(info.label) + (walls.size() > 1 ? ", mean" : "");
    f.measuredNs = total / static_cast<double>(walls.size());
    // write --fast is set against the chip's floor; the faithful Write,
    // whose 2 s pauses between stages and 1.3 s supply waits at every entry
    // are its design, against the waits it asks for, the chip floor noted.
    f.referenceNs = info.fast ? floorNs : waitsNs;
    f.referenceLabel = info.fast ? "chip floor" : "its waits";
    f.goal = 1.05;
    char cycles[64];
    std::snprintf(cycles, sizeof cycles, "the cycles alone %s (%.4f x)", formatNs(cyclesNs).c_str(),
                  f.measuredNs / cyclesNs);
    f.note = (info.fast ? "the waits it asked for: " + formatNs(waitsNs) + "; " + cycles
                        : "the chip floor: " + formatNs(floorNs) + "; " + cycles) +
             " (" + std::to_string(sleptMs) + " ms of sleeps, " + std::to_string(ticks) + " ticks)";
    f.extra = {{"runs", static_cast<double>(walls.size())},
               {"waits_ns", waitsNs},
               {"cycles_ns", cyclesNs}};
    record(f);
}

}  // namespace

void registerCalibratedWriteBenchmarks() {
    for (const Row& info : kRows) {
        benchmark::RegisterBenchmark(info.name, calibratedWrite, info)
            ->Iterations(options().sessionRuns)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace burnet::bench
