// SPDX-License-Identifier: GPL-3.0-or-later
// A full PIC16F1847 Write on the emulated adapter with the real clock, by the
// "MCHP" key: the faithful Write (the standard entry waits) and write --fast
// (the least entry waits, the chip read first; every row differs and the
// 16F1847's row size is in no document here, so it erases the chip too),
// both by rows of latches and verified, over a chip that holds another
// program. Set against the chip's floor on this adapter:
// its programming cycles at the times the algorithm waits (two bulk erases,
// a row of latches at a time, the user IDs, the cells, the two
// configuration words) and every clock the chip took at one timer period a
// half clock, the least the line driver makes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchProgrammer.h"
#include "Benchmarks.h"
#include "Figures.h"
#include "RecordingClock.h"
#include "chip/families/EnhancedFastWrite.h"
#include "chip/families/EnhancedMidrange.h"
#include "platform/TickDelay.h"
#include "sim/families/EnhancedChip.h"

namespace burnet::bench {

namespace {

struct Row {
    const char* name;
    const char* key;
    const char* label;
    bool fast;
};

const Row kRows[] = {
    {"Write/Full/16F1847", "enhanced.write.16f1847",
     "Write 16F1847 by the key, 8192 words + 256 cells, by rows", false},
    {"FastWrite/Full/16F1847", "enhanced.fast.16f1847",
     "write --fast 16F1847 by the key, 8192 words + 256 cells, by rows", true},
};

EnhancedImage fullImage(const EnhancedChip& chip) {
    EnhancedImage image = erasedEnhancedImage(chip);
    for (uint32_t w = 0; w < image.program.size(); ++w) {
        image.program[w] = static_cast<uint16_t>((w * 0x61 + 0x0123) & 0x3FFF);
    }
    image.ids = {0x0001, 0x0002, 0x0003, 0x0004};
    image.config1 = 0x3FE4;
    image.config2 = 0x3EFF;
    for (uint32_t c = 0; c < image.data.size(); ++c) {
        image.data[c] = static_cast<uint8_t>(c * 11 + 3);
    }
    return image;
}

void enhancedWrite(benchmark::State& state, const Row& info) {
    const EnhancedChip& facts = *findEnhancedChip("PIC16F1847");
    const EnhancedImage image = fullImage(facts);
    std::vector<double> walls;
    double floorNs = 0;
    double waitsNs = 0;
    for (auto _ : state) {
        BenchProgrammer rig;
        rig.chip = sim::EmulatedChip(facts);
        rig.chip.setLineLogging(false);
        rig.s.portAddress = 0x378;
        sim::EnhancedChipModel& model = *rig.chip.enhanced();
        for (uint32_t w = 0; w < model.programWords(); ++w) {
            model.setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
        }
        std::fprintf(stderr, "bench: %s, run %zu of %lld...\n", info.name, walls.size() + 1,
                     static_cast<long long>(state.max_iterations));
        const MclrWaits entry = info.fast ? enhancedFastEntry(true) : enhancedEntry(true);
        const uint64_t start = monotonicNs();
        const bool written = info.fast ? fastWriteEnhanced(rig.s, facts, image, entry)
                                       : writeEnhanced(rig.s, facts, image, entry);
        const uint64_t end = monotonicNs();
        state.SetIterationTime(static_cast<double>(end - start) * 1e-9);
        std::string failure;
        if (!written || !rig.ui.errors.empty()) {
            failure = "the write failed: " +
                      (rig.ui.errors.empty() ? rig.ui.lastStatus : rig.ui.errors.front());
        } else if (!rig.chip.violations().empty()) {
            failure = std::to_string(rig.chip.violations().size()) +
                      " timing violations, the first: " + rig.chip.violations().front().what;
        } else {
            for (uint32_t w = 0; w < model.programWords() && failure.empty(); ++w) {
                if (model.programWord(w) != image.program[w]) {
                    failure = "program word " + std::to_string(w) + " differs";
                }
            }
        }
        if (!failure.empty()) {
            recordFailure(info.key, info.label, failure);
            state.SkipWithError(failure.c_str());
            return;
        }
        walls.push_back(static_cast<double>(end - start));
        floorNs = static_cast<double>(enhancedWriteFloorUs(facts, image)) * 1e3 +
                  static_cast<double>(model.clocks()) * 2 * kTimerPeriodNs;
        waitsNs = rig.clock.floorNs();
    }
    double total = 0;
    for (const double w : walls) {
        total += w;
    }
    Figure f;
    f.key = info.key;
    f.label = std::string(info.label) + (walls.size() > 1 ? ", mean" : "");
    f.measuredNs = total / static_cast<double>(walls.size());
    // As the other chips' rows: write --fast against the chip's floor, the
    // faithful Write, whose 1.3 s entry waits are its design, against its waits.
    f.referenceNs = info.fast ? floorNs : waitsNs;
    f.referenceLabel = info.fast ? "chip floor" : "its waits";
    f.goal = 1.05;
    f.note = (info.fast ? "the waits it asked for: " + formatNs(waitsNs)
                        : "the chip floor: " + formatNs(floorNs));
    f.extra = {{"runs", static_cast<double>(walls.size())}, {"waits_ns", waitsNs}};
    record(f);
}

}  // namespace

void registerEnhancedWriteBenchmarks() {
    for (const Row& info : kRows) {
        benchmark::RegisterBenchmark(info.name, enhancedWrite, info)
            ->Iterations(options().sessionRuns)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace burnet::bench
