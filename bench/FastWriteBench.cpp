// SPDX-License-Identifier: GPL-3.0-or-later
// The Write that programs only what differs, on the emulated adapter with the
// real clock: the jobs of an edit-and-program loop, each set against the
// waits it asks the clock for (its entries, its programming cycles and the
// ticks of every read and write on the lines). The emulated chips take the
// longest cycles their facts allow, so a wait shorter than those fails here.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks.h"
#include "Figures.h"
#include "SessionRig.h"
#include "chip/FastWriteSession.h"
#include "platform/TickDelay.h"

namespace burnet::bench {

namespace {

enum class Job { OneWordChanged, SmallProgramOntoErased, FullImage };

struct JobInfo {
    Job job;
    const char* name;   // the benchmark's
    const char* key;    // the figure's
    const char* label;  // the table's
    double goalNs;      // a time to stay within, or 0
    double goalRatio;   // a ratio to the floor to stay within, or 0
    sim::ChipKind kind;
};

// The 16F84's full image is set against its floor: 1092 cycles of 20 ms
// (1024 words, 5 configuration words, 63 cells) and the link's ticks. The
// 16F84A's goes through a bulk erase and Begin Programming Only at 4 ms.
const JobInfo kJobs[] = {
    {Job::OneWordChanged, "FastWrite/OneWord/16C84", "fast.one_word.16c84",
     "write --fast 16C84, 1 of 1024 words changed", 0.5e9, 0, sim::ChipKind::PIC16C84},
    {Job::OneWordChanged, "FastWrite/OneWord/16F84", "fast.one_word",
     "write --fast 16F84, 1 of 1024 words changed", 0.5e9, 0, sim::ChipKind::PIC16F84},
    {Job::OneWordChanged, "FastWrite/OneWord/16F83", "fast.one_word.16f83",
     "write --fast 16F83, 1 of 512 words changed", 0.5e9, 0, sim::ChipKind::PIC16F83},
    {Job::OneWordChanged, "FastWrite/OneWord/16F84A", "fast.one_word.16f84a",
     "write --fast 16F84A, 1 of 1024 words changed", 0.5e9, 0, sim::ChipKind::PIC16F84A},
    {Job::SmallProgramOntoErased, "FastWrite/Erased200", "fast.erased_200",
     "write --fast 16F84, 200 words + 16 cells, erased", 5e9, 0, sim::ChipKind::PIC16F84},
    {Job::FullImage, "FastWrite/Full/16F84", "fast.full",
     "write --fast 16F84, 1024 words + 64 cells", 0, 1.02, sim::ChipKind::PIC16F84},
    {Job::FullImage, "FastWrite/Full/16F84A", "fast.full.16f84a",
     "write --fast 16F84A, 1024 words + 64 cells", 5e9, 0, sim::ChipKind::PIC16F84A},
    {Job::FullImage, "FastWrite/Full/16F628A", "fast.full.16f628a",
     "write --fast 16F628A, 2048 words + 128 cells", 0, 0, sim::ChipKind::PIC16F628A},
};

// The configuration word a full image gives: no protection, and on the
// 16F62xA no low-voltage programming either.
uint16_t fullImageConfigWord(const DeviceEntry& row) {
    return row.caps.lowVoltagePin != nullptr ? 0x3F50 : 0x3FF2;
}

sim::ChipModelSwitches longestCycles() {
    sim::ChipModelSwitches switches;
    switches.longestCycles = true;
    return switches;
}

void nameWord(ImageMask& named, size_t offset) {
    named[offset] = named[offset + 1] = true;
}

const ImageLayout& layoutOf(const SessionRig& rig) {
    return deviceRow(rig.s.devices, rig.ui.device).layout;
}

// The configuration words a job names: the ID words and the configuration word.
constexpr uint32_t kNamedConfig[] = {0x2000, 0x2001, 0x2002, 0x2003, 0x2007};

// The chip and the file of a job, in the chip's own layout; the file's
// locations named.
void prepare(Job job, SessionRig& rig, ImageMask& named) {
    MemoryImage& image = rig.s.image;
    const ImageLayout& layout = layoutOf(rig);
    const DeviceEntry& row = deviceRow(rig.s.devices, rig.ui.device);
    rig.s.imageLayout = layout;
    const uint32_t words = rig.chip.programWords();
    const uint32_t cells = rig.chip.dataCells();
    switch (job) {
        case Job::OneWordChanged:
            // The program on the chip, one word of it edited.
            for (uint32_t w = 0; w < words; ++w) {
                image.putWord(layout.codeOffset(w), rig.chip.programWord(w));
            }
            for (uint32_t a = 0x2000; a < 0x2008; ++a) {
                image.putWord(layout.configOffset(a), rig.chip.configWord(a));
            }
            for (uint32_t c = 0; c < cells; ++c) {
                image.put(layout.dataOffset(c), rig.chip.dataCell(c));
            }
            image.putWord(layout.codeOffset(words / 2), 0x2A5A);
            break;
        case Job::SmallProgramOntoErased:
            for (uint32_t w = 0; w < 200; ++w) {
                image.putWord(layout.codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
                nameWord(named, layout.codeOffset(w));
            }
            for (uint32_t c = 0; c < 16; ++c) {
                image.put(layout.dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
                named[layout.dataOffset(c)] = true;
            }
            image.putWord(layout.configOffset(0x2007), 0x3FF1);
            nameWord(named, layout.configOffset(0x2007));
            return;
        case Job::FullImage:
            // Every word and cell different from what the chip holds.
            for (uint32_t w = 0; w < words; ++w) {
                image.putWord(layout.codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
            }
            for (uint32_t id = 0; id < 4; ++id) {
                image.putWord(layout.configOffset(0x2000 + id), 0x3F00 + id);
            }
            image.putWord(layout.configOffset(0x2007), fullImageConfigWord(row));
            for (uint32_t c = 0; c < cells; ++c) {
                image.put(layout.dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
            }
            break;
    }
    for (uint32_t w = 0; w < words; ++w) {
        nameWord(named, layout.codeOffset(w));
    }
    for (uint32_t a : kNamedConfig) {
        nameWord(named, layout.configOffset(a));
    }
    for (uint32_t c = 0; c < cells; ++c) {
        named[layout.dataOffset(c)] = true;
    }
}

// Empty when the chip holds every named location.
std::string namedMismatch(SessionRig& rig, const ImageMask& named) {
    const ImageLayout& layout = layoutOf(rig);
    const MemoryImage& image = rig.s.image;
    for (uint32_t w = 0; w < rig.chip.programWords(); ++w) {
        if (named[layout.codeOffset(w)] &&
            rig.chip.programWord(w) != image.word(layout.codeOffset(w))) {
            return "program word " + std::to_string(w) + " differs";
        }
    }
    for (uint32_t c = 0; c < rig.chip.dataCells(); ++c) {
        if (named[layout.dataOffset(c)] && rig.chip.dataCell(c) != image.at(layout.dataOffset(c))) {
            return "data cell " + std::to_string(c) + " differs";
        }
    }
    for (uint32_t a : kNamedConfig) {
        if (named[layout.configOffset(a)] &&
            rig.chip.configWord(a) != image.word(layout.configOffset(a))) {
            return "configuration word " + std::to_string(a) + " differs";
        }
    }
    return {};
}

void fastWrite(benchmark::State& state, const JobInfo& info) {
    std::vector<double> walls;
    double floorNs = 0;
    uint64_t sleptMs = 0;
    uint64_t ticks = 0;
    uint64_t sleeps = 0;
    FastWriteResult last;
    for (auto _ : state) {
        SessionRig rig(info.job != Job::SmallProgramOntoErased, info.kind, longestCycles());
        ImageMask named;
        prepare(info.job, rig, named);
        std::fprintf(stderr, "bench: %s, run %zu of %lld...\n", info.name, walls.size() + 1,
                     static_cast<long long>(state.max_iterations));
        const uint64_t start = monotonicNs();
        last = FastWriteSession(rig.s, named);
        const uint64_t end = monotonicNs();
        state.SetIterationTime(static_cast<double>(end - start) * 1e-9);

        std::string failure;
        if (rig.s.sessionFailed || !rig.ui.errors.empty()) {
            failure = "the fast write failed: " + rig.ui.lastStatus;
        } else if (!rig.chip.violations().empty()) {
            failure = std::to_string(rig.chip.violations().size()) +
                      " timing violations, the first: " + rig.chip.violations().front().what;
        } else {
            failure = namedMismatch(rig, named);
        }
        if (!failure.empty()) {
            recordFailure(info.key, info.label, failure);
            state.SkipWithError(failure.c_str());
            return;
        }
        walls.push_back(static_cast<double>(end - start));
        floorNs = rig.clock.floorNs();
        sleptMs = rig.clock.sleptMs();
        ticks = rig.clock.ticks();
        sleeps = rig.clock.sleeps();
    }

    double total = 0;
    for (const double w : walls) {
        total += w;
    }
    auto count = [](uint32_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    char floor[120];
    std::snprintf(floor, sizeof floor, "; floor: %llu sleeps of %.3f s in all, %llu ticks",
                  static_cast<unsigned long long>(sleeps), static_cast<double>(sleptMs) / 1e3,
                  static_cast<unsigned long long>(ticks));
    const std::string note = "programmed " + count(last.wordsProgrammed, "word") + ", " +
                             count(last.cellsProgrammed, "cell") + "; skipped " +
                             count(last.wordsSkipped, "word") + ", " +
                             count(last.cellsSkipped, "cell") + floor;
    Figure f;
    f.key = info.key;
    f.label = std::string(info.label) + (walls.size() > 1 ? ", mean" : "");
    f.measuredNs = total / static_cast<double>(walls.size());
    f.referenceNs = floorNs;
    f.referenceLabel = "floor";
    f.goal = info.goalRatio;
    f.goalNs = info.goalNs;
    f.note = note;
    f.extra = {
        {"runs", static_cast<double>(walls.size())}, {"slept_ms", static_cast<double>(sleptMs)},
        {"sleeps", static_cast<double>(sleeps)},     {"ticks", static_cast<double>(ticks)},
        {"words_programmed", last.wordsProgrammed},  {"cells_programmed", last.cellsProgrammed}};
    record(f);
}

}  // namespace

void registerFastWriteBenchmarks() {
    for (const JobInfo& info : kJobs) {
        benchmark::RegisterBenchmark(info.name, fastWrite, info)
            ->Iterations(options().sessionRuns)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace burnet::bench
