// SPDX-License-Identifier: GPL-3.0-or-later
// A full Write of a chip of the row family on the emulated adapter with the
// real clock, the faithful Write and write --fast, each over a chip that
// holds another program. Set against the chip's floor: its row cycles and
// erases at the times of its chip file, its entries into programming mode,
// and the line's ticks, which every word sent or read takes on this
// adapter (the row cycles and entries alone are noted).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchProgrammer.h"
#include "Benchmarks.h"
#include "Figures.h"
#include "chip/FastWriteSession.h"
#include "chip/Sessions.h"
#include "chip/families/RowFacts.h"
#include "platform/TickDelay.h"

namespace burnet::bench {

namespace {

struct Row {
    const char* name;
    const char* key;
    const char* label;
    const char* chip;
    bool fast;
};

const Row kRows[] = {
    {"Write/Full/16F877A", "rows.write.16f877a", "Write 16F877A, 8192 words + 256 cells, by rows",
     "16F877A", false},
    {"FastWrite/Full/16F877A", "rows.fast.16f877a",
     "write --fast 16F877A, 8192 words + 256 cells, by rows", "16F877A", true},
    {"Write/Full/16F88", "rows.write.16f88", "Write 16F88, 4096 words + 256 cells, by rows",
     "16F88", false},
    {"FastWrite/Full/16F88", "rows.fast.16f88",
     "write --fast 16F88, 4096 words + 256 cells, by rows", "16F88", true},
};

// No protection, low-voltage programming off; the second word's bits set.
constexpr uint16_t kConfigWord = 0x3F70;
constexpr uint16_t kSecondConfigWord = 0x3FFF;

struct Rig : BenchProgrammer {
    explicit Rig(sim::ChipKind kind) : BenchProgrammer(kind) {
        s.portAddress = 0x378;
        ui.device = deviceIndexOf(kind);
        chip.setLineLogging(false);
        row = &deviceRow(s.devices, ui.device);
        s.imageLayout = row->layout;
        for (uint32_t w = 0; w < chip.programWords(); ++w) {
            chip.setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
            s.image.putWord(row->layout.codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
        }
        for (uint32_t id = 0; id < 4; ++id) {
            s.image.putWord(row->layout.configOffset(0x2000 + id), 0x3F00 + id);
        }
        s.image.putWord(row->layout.configOffset(0x2007), kConfigWord);
        if (row->configWords.size() > 1) {
            s.image.putWord(row->layout.configOffset(0x2008), kSecondConfigWord);
        }
        for (uint32_t c = 0; c < chip.dataCells(); ++c) {
            chip.setDataCell(c, static_cast<uint8_t>(0xFF - c));
            s.image.put(row->layout.dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
        }
    }
    const DeviceEntry* row = nullptr;
};

// The chip's cycles for a full image: its erases, a cycle per row, per
// cell, for the ID row and each configuration word; and the entries.
double chipFloorNs(const DeviceEntry& row, bool fast) {
    const RowFacts& rows = row.rows;
    const double programRows = static_cast<double>(row.codeWords) / rows.words;
    // The Write: Chip Erase; write --fast: the bulk erases of program and
    // data memory, and the ID row and configuration words over what the
    // chip held: by the cycle that erases first, or erased and written.
    const double erases = (fast ? 2.0 : 1.0) * row.facts->eraseCycle.ms;
    const double overMs = rows.rewrite.any()
                              ? rows.rewrite.waitMs
                              : static_cast<double>(rows.erase.waitMs) + rows.write.waitMs;
    const double configWords = static_cast<double>(std::max<size_t>(1, row.configWords.size()));
    const double configMs = (1 + configWords) * (fast ? overMs : rows.write.waitMs);
    const double cyclesMs = erases + programRows * rows.write.waitMs +
                            row.dataBytes * static_cast<double>(rows.cell.waitMs) + configMs;
    // The entries' levels: write --fast's three, the Write's operations'.
    const MclrWaits waits = fast ? kFastMclrWaits : kStandardMclrWaits;
    const double entryMs = waits.vccMs + waits.gndMs + waits.vppMs;
    return (cyclesMs + (fast ? 3 : 0) * entryMs) * 1e6;
}

std::string mismatch(Rig& rig) {
    const ImageLayout& l = rig.row->layout;
    for (uint32_t w = 0; w < rig.chip.programWords(); ++w) {
        if (rig.chip.programWord(w) != rig.s.image.word(l.codeOffset(w))) {
            return "program word " + std::to_string(w) + " differs";
        }
    }
    for (uint32_t c = 0; c < rig.chip.dataCells(); ++c) {
        if (rig.chip.dataCell(c) != rig.s.image.at(l.dataOffset(c))) {
            return "data cell " + std::to_string(c) + " differs";
        }
    }
    const uint16_t implemented = rig.row->caps.configImplemented;
    if ((rig.chip.configWord(0x2007) & implemented) != (kConfigWord & implemented)) {
        return "the configuration word differs";
    }
    return {};
}

void rowWrite(benchmark::State& state, const Row& info) {
    const sim::ChipKind kind = static_cast<sim::ChipKind>(deviceIndexByShortName(info.chip));
    std::vector<double> walls;
    double cyclesNs = 0;
    double ticksNs = 0;
    double waitsNs = 0;
    uint64_t ticks = 0;
    double overrunNs = 0;
    for (auto _ : state) {
        Rig rig(kind);
        ImageMask named;
        for (size_t i = 0; i < rig.row->layout.imageBytes; ++i) {
            named.set(i);
        }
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
            failure = mismatch(rig);
        }
        if (!failure.empty()) {
            recordFailure(info.key, info.label, failure);
            state.SkipWithError(failure.c_str());
            return;
        }
        walls.push_back(static_cast<double>(end - start));
        cyclesNs = chipFloorNs(*rig.row, info.fast);
        ticks = rig.clock.ticks();
        ticksNs = static_cast<double>(ticks) * kTimerPeriodNs;
        waitsNs = rig.clock.floorNs();
        overrunNs = static_cast<double>(rig.clock.sleepingNs()) -
                    static_cast<double>(rig.clock.sleptMs()) * 1e6;
    }
    double total = 0;
    for (const double w : walls) {
        total += w;
    }
    Figure f;
    f.key = info.key;
    f.label = std::string(info.label) + (walls.size() > 1 ? ", mean" : "");
    f.measuredNs = total / static_cast<double>(walls.size());
    // write --fast against the chip's floor and the line's ticks; the
    // faithful Write, whose pauses between stages and supply waits at every
    // entry are its design, against the waits it asks for.
    f.referenceNs = info.fast ? cyclesNs + ticksNs : waitsNs;
    f.referenceLabel = info.fast ? "chip floor + ticks" : "its waits";
    f.goal = 1.05;
    f.note = "row cycles and entries " + formatNs(cyclesNs) + ", " + std::to_string(ticks) +
             " ticks (" + formatNs(ticksNs) + "), the waits it asked for " + formatNs(waitsNs) +
             ", the sleeps overran by " + formatNs(overrunNs);
    f.extra = {{"runs", static_cast<double>(walls.size())},
               {"cycles_ns", cyclesNs},
               {"ticks_ns", ticksNs},
               {"waits_ns", waitsNs}};
    record(f);
}

}  // namespace

void registerRowWriteBenchmarks() {
    for (const Row& info : kRows) {
        benchmark::RegisterBenchmark(info.name, rowWrite, info)
            ->Iterations(options().sessionRuns)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace burnet::bench
