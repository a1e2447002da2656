// SPDX-License-Identifier: GPL-3.0-or-later
// The counter's rate as the tick measures it, on a made-up timeline where the
// thread can be paused before any one of the reads.

#include "platform/CounterCalibration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace burnet {
namespace {

constexpr double kCountsPerNs = 3.0;     // a 3 GHz counter
constexpr uint64_t kReadNs = 25;         // what each read costs
constexpr uint64_t kPauseNs = 1500000;   // a preemption: 1.5 ms
constexpr uint64_t kWindowNs = 2000000;  // the measurement's length

// Time runs on with every read; a pause may come just before read number
// pauseBefore (0 the first).
struct Timeline {
    uint64_t ns = 1000000000;
    uint64_t reads = 0;
    std::optional<uint64_t> pauseBefore;

    void read() {
        if (pauseBefore && reads == *pauseBefore) {
            ns += kPauseNs;
        }
        ++reads;
        ns += kReadNs;
    }
    double measure() {
        return measureCountsPerNs(
            [this] {
                read();
                return static_cast<uint64_t>(static_cast<double>(ns) * kCountsPerNs);
            },
            [this] {
                read();
                return ns;
            },
            kWindowNs);
    }
};

TEST(CounterCalibration, APauseAnywhereNeverMakesTheRateLow) {
    Timeline undisturbed;
    const double rate = undisturbed.measure();
    EXPECT_GE(rate, kCountsPerNs);
    EXPECT_LE(rate, kCountsPerNs * 1.001);
    const uint64_t reads = undisturbed.reads;
    ASSERT_GT(reads, 40u);

    // A pause before each of the first and the last reads, where the two
    // ends of the measurement are taken.
    for (uint64_t k = 0; k < reads; k = k == 20 ? reads - 20 : k + 1) {
        Timeline t;
        t.pauseBefore = k;
        const double paused = t.measure();
        EXPECT_GE(paused, kCountsPerNs) << "pause before read " << k;
        // A tick a little long costs time; one far too long would wreck the
        // chip's timing budget as surely as a short one.
        EXPECT_LE(paused, kCountsPerNs * 1.01) << "pause before read " << k;
    }
}

TEST(CounterCalibration, ACounterThatDoesNotRunGivesNoRate) {
    uint64_t ns = 0;
    EXPECT_EQ(measureCountsPerNs([] { return uint64_t{7}; }, [&ns] { return ns += 100; }, 10000),
              0.0);
}

}  // namespace
}  // namespace burnet
