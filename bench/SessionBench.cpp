// SPDX-License-Identifier: GPL-3.0-or-later
// Whole Read and Write sessions on the emulated adapter with the real clock,
// set against the waits they ask the clock for.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks.h"
#include "Figures.h"
#include "RecordingClock.h"
#include "SessionRig.h"
#include "chip/Sessions.h"
#include "platform/TickDelay.h"

namespace burnet::bench {

namespace {

// The waits a PIC 16F84 session with both boxes, auto erase and confirmation
// asks for, as the chip operations are written (checked on the 16F84 only).
struct ExpectedWaits {
    uint64_t sleptMs;
    uint64_t ticks;
};
// The erase's data-memory step adds two 12 ms waits and its frames' ticks;
// the check that a 16F84A is not in the socket reads the word at 0x2006 (a
// command of 22 ticks and a read of 37).
constexpr ExpectedWaits kWriteWaits{22496, 175682};
constexpr ExpectedWaits kReadWaits{7900, 98555};

void session(benchmark::State& state, bool write) {
    const char* name = write ? "WriteSession" : "ReadSession";
    const ExpectedWaits expected = write ? kWriteWaits : kReadWaits;
    const std::string key = write ? "session.write" : "session.read";
    const std::string label =
        std::string(name) + ", PIC " + sim::chipName(options().chip) + ", both boxes";
    const bool expectedKnown = options().chip == sim::ChipKind::PIC16F84;
    std::vector<double> walls;
    double floorNs = 0;
    uint64_t sleptMs = 0;
    uint64_t ticks = 0;
    uint64_t sleeps = 0;
    std::vector<double> oversleeps;
    for (auto _ : state) {
        SessionRig rig;
        if (write) {
            rig.fillImage();
        }
        std::fprintf(stderr, "bench: %s, run %zu of %lld (about %.0f s)...\n", name,
                     walls.size() + 1, static_cast<long long>(state.max_iterations),
                     static_cast<double>(expected.sleptMs) / 1e3 + 0.2);
        const uint64_t start = monotonicNs();
        if (write) {
            WriteSession(rig.s);
        } else {
            ReadSession(rig.s);
        }
        const uint64_t end = monotonicNs();
        state.SetIterationTime(static_cast<double>(end - start) * 1e-9);

        std::string failure;
        if (rig.s.sessionFailed || !rig.ui.errors.empty()) {
            failure = "the session failed: " + rig.ui.lastStatus;
        } else if (!rig.chip.violations().empty()) {
            failure = std::to_string(rig.chip.violations().size()) +
                      " timing violations, the first: " + rig.chip.violations().front().what;
        } else {
            failure = rig.mismatch();
        }
        if (!failure.empty()) {
            recordFailure(key, label, failure);
            state.SkipWithError(failure.c_str());
            break;
        }
        walls.push_back(static_cast<double>(end - start));
        floorNs = rig.clock.floorNs();
        sleptMs = rig.clock.sleptMs();
        ticks = rig.clock.ticks();
        sleeps = rig.clock.sleeps();
        oversleeps.push_back(static_cast<double>(rig.clock.sleepingNs()) -
                             static_cast<double>(sleptMs) * 1e6);
    }
    if (state.error_occurred()) {
        return;
    }

    double total = 0;
    std::string runs;
    for (const double w : walls) {
        total += w;
        runs += (runs.empty() ? "" : ", ") + formatNs(w);
    }
    char waits[160];
    std::snprintf(waits, sizeof waits, "%llu sleeps of %.3f s in all, %llu ticks",
                  static_cast<unsigned long long>(sleeps), static_cast<double>(sleptMs) / 1e3,
                  static_cast<unsigned long long>(ticks));
    std::string note = std::string("floor: ") + waits;
    if (expectedKnown && (sleptMs != expected.sleptMs || ticks != expected.ticks)) {
        char differs[120];
        std::snprintf(differs, sizeof differs, " (NOT the expected %.3f s and %llu ticks)",
                      static_cast<double>(expected.sleptMs) / 1e3,
                      static_cast<unsigned long long>(expected.ticks));
        note += differs;
    }
    double oversleep = 0;
    for (const double o : oversleeps) {
        oversleep += o;
    }
    oversleep /= static_cast<double>(oversleeps.size());
    const double rest = total / static_cast<double>(walls.size()) - floorNs - oversleep;
    note += "; over the floor: sleeps overran by " + formatNs(oversleep) + ", the rest " +
            formatNs(rest);
    if (walls.size() > 1) {
        note += "; runs " + runs;
    }
    Figure f;
    f.key = key;
    f.label = label + (walls.size() > 1 ? ", mean" : "");
    f.measuredNs = total / static_cast<double>(walls.size());
    f.referenceNs = floorNs;
    f.referenceLabel = "floor";
    f.goal = 1.01;
    f.note = note;
    f.extra = {{"runs", static_cast<double>(walls.size())},
               {"slept_ms", static_cast<double>(sleptMs)},
               {"sleeps", static_cast<double>(sleeps)},
               {"ticks", static_cast<double>(ticks)},
               {"oversleep_ns", oversleep},
               {"rest_over_floor_ns", rest}};
    for (size_t i = 0; i < walls.size(); ++i) {
        f.extra["run" + std::to_string(i + 1) + "_ns"] = walls[i];
    }
    record(f);
}

}  // namespace

void registerSessionBenchmarks() {
    for (const bool write : {true, false}) {
        benchmark::RegisterBenchmark(write ? "Session/Write" : "Session/Read", session, write)
            ->Iterations(options().sessionRuns)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace burnet::bench
