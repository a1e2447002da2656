// SPDX-License-Identifier: GPL-3.0-or-later
// How long one tick of the delay really lasts, call by call.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks.h"
#include "Figures.h"
#include "RecordingClock.h"
#include "Samples.h"
#include "TickStamp.h"
#include "platform/TickDelay.h"

namespace burnet::bench {

namespace {

constexpr size_t kTickSamples = 500000;

// What a time stamp alone costs: the part of every tick sample that is the
// measurement, not the delay.
double stampCostNs(const TickStamp& stamp) {
    std::vector<uint64_t> gaps(100000);
    uint64_t before = stamp.now();
    for (auto& gap : gaps) {
        const uint64_t now = stamp.now();
        gap = now - before;
        before = now;
    }
    return stamp.toNs(static_cast<uint64_t>(quantile(gaps, 0.5)));
}

void tickDelay(benchmark::State& state) {
    const TickStamp stamp;
    oneTickDelay(1);  // the first call settles how the delay is timed
    std::vector<uint64_t> durations(kTickSamples);
    double batchMeanNs = 0;
    for (auto _ : state) {
        // Back-to-back calls with a time stamp between them: every sample is
        // one tick as its caller sees it, plus one time stamp.
        uint64_t before = stamp.now();
        for (auto& d : durations) {
            oneTickDelay(1);
            const uint64_t after = stamp.now();
            d = after - before;
            before = after;
        }
        // The same calls with no stamp between them: their mean, free of the
        // stamps' cost.
        const uint64_t start = monotonicNs();
        for (size_t i = 0; i < kTickSamples; ++i) {
            oneTickDelay(1);
        }
        batchMeanNs = static_cast<double>(monotonicNs() - start) / kTickSamples;
    }
    const double stampNs = stampCostNs(stamp);
    auto ns = [&](double q) { return stamp.toNs(static_cast<uint64_t>(quantile(durations, q))); };
    const double median = ns(0.5);
    const double p99 = ns(0.99);
    const double p999 = ns(0.999);
    const double shortest = stamp.toNs(durations.front());
    const double longest = stamp.toNs(durations.back());
    const double mean = stamp.toNs(static_cast<uint64_t>(burnet::bench::mean(durations)));

    char note[200];
    std::snprintf(note, sizeof note,
                  "%zu calls timed one by one on the %s; one stamp costs %.0f ns; min %.0f ns",
                  kTickSamples, stamp.name(), stampNs, shortest);
    Figure m;
    m.key = "tick.median";
    m.label = "oneTickDelay(1), median";
    m.measuredNs = median;
    m.referenceNs = kTimerPeriodNs;
    m.referenceLabel = "timer period";
    m.goal = 1.05;
    m.note = note;
    m.extra = {{"samples", kTickSamples}, {"mean_ns", mean},   {"min_ns", shortest},
               {"p999_ns", p999},         {"max_ns", longest}, {"stamp_ns", stampNs}};
    record(m);

    std::snprintf(note, sizeof note, "mean %.0f ns, p99.9 %.0f ns, longest %s", mean, p999,
                  formatNs(longest).c_str());
    Figure p;
    p.key = "tick.p99";
    p.label = "oneTickDelay(1), 99th percentile";
    p.measuredNs = p99;
    p.referenceNs = kTimerPeriodNs;
    p.referenceLabel = "timer period";
    p.note = note;
    record(p);

    Figure b;
    b.key = "tick.batch_mean";
    b.label = "oneTickDelay(1), mean, untimed calls";
    b.measuredNs = batchMeanNs;
    b.referenceNs = kTimerPeriodNs;
    b.referenceLabel = "timer period";
    b.note = std::to_string(kTickSamples) + " calls back to back, no stamp between them";
    record(b);
}

}  // namespace

void registerTickBenchmarks() {
    benchmark::RegisterBenchmark("Tick/oneTickDelay", tickDelay)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace burnet::bench
