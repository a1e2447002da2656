// SPDX-License-Identifier: GPL-3.0-or-later
// Reading every chip file as the program does at its start: the shipped
// folder and a user's folder, each chip checked and its row built.

#include <benchmark/benchmark.h>

#include <string>

#include "Benchmarks.h"
#include "Figures.h"
#include "chip/chipfile/LoadedChips.h"
#include "platform/TickDelay.h"

namespace burnet::bench {

namespace {

constexpr double kLoadGoalNs = 5e6;  // the program's start may spend 5 ms on its chips

void chipFiles(benchmark::State& state) {
    const std::string key = "chips.load";
    const std::string label = "chip files read at the start";
    const std::string shipped = shippedChipFolder();
    const std::string user = userChipFolder();
    size_t chips = 0;
    size_t faults = 0;
    const uint64_t start = monotonicNs();
    for (auto _ : state) {
        ChipSet set;
        set.addFolder(shipped, false);
        if (!user.empty()) {
            set.addFolder(user, true);
        }
        chips = set.rows().size();
        faults = set.faults().size();
        benchmark::DoNotOptimize(chips);
    }
    const uint64_t end = monotonicNs();
    if (chips == 0) {
        recordFailure(key, label, "no chips read from " + shipped);
        state.SkipWithError("no chips read");
        return;
    }
    Figure f;
    f.key = key;
    f.label = label;
    f.measuredNs = static_cast<double>(end - start) / static_cast<double>(state.iterations());
    f.goalNs = kLoadGoalNs;
    f.note = std::to_string(chips) + " chips from " + shipped +
             (user.empty() ? "" : " and " + user) +
             (faults > 0 ? ", " + std::to_string(faults) + " faults" : "");
    f.extra = {{"chips", static_cast<double>(chips)}};
    record(f);
}

}  // namespace

void registerChipFileBenchmarks() {
    benchmark::RegisterBenchmark("ChipFiles/load", chipFiles)->Unit(benchmark::kMicrosecond);
}

}  // namespace burnet::bench
