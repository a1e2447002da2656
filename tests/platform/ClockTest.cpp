// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/TickDelay.h"

namespace burnet {
namespace {

constexpr uint64_t kNsPerMs = 1000000;

TEST(TickDelay, IsNeverShorterThanItsTicks) {
    for (const uint16_t count : {1, 2, 3, 10, 100, 1000}) {
        for (int run = 0; run < 20; ++run) {
            const uint64_t before = monotonicNs();
            oneTickDelay(count);
            const uint64_t elapsed = monotonicNs() - before;
            ASSERT_GE(elapsed, count * kTickNs) << count << " ticks";
        }
    }
}

TEST(TickDelay, ATickCoversTheIntervalTimerPeriod) {
    // 1 / 1.193182 MHz is 838.096 ns.
    EXPECT_GE(kTickNs * 1193182u, 1000000000u);
}

TEST(SteadyClock, TicksAndSleepsAreNeverShort) {
    SteadyClock clock;
    for (int run = 0; run < 100; ++run) {
        const uint64_t before = clock.nowNs();
        clock.tick();
        ASSERT_GE(clock.nowNs() - before, kTickNs);
    }
    const uint64_t before = clock.nowNs();
    clock.sleepMs(2);
    EXPECT_GE(clock.nowNs() - before, 2 * kNsPerMs);
}

TEST(VirtualClock, SumsSleepsAndTicksExactly) {
    VirtualClock clock(5);
    const uint32_t sleeps[] = {1000, 200, 100, 12, 12, 0, 1300};
    uint64_t total = 0;
    for (const uint32_t ms : sleeps) {
        clock.sleepMs(ms);
        total += ms;
    }
    for (int i = 0; i < 1000; ++i) {
        clock.tick();
    }
    EXPECT_EQ(clock.sleptMs(), total);
    EXPECT_EQ(clock.sleepCount(), std::size(sleeps));
    EXPECT_EQ(clock.ticks(), 1000u);
    EXPECT_EQ(clock.nowNs(), 5 + total * kNsPerMs + 1000 * kTickNs);
}

TEST(VirtualClock, MillisecondsWrapAtTwoToTheThirtyTwo) {
    const uint64_t wrapMs = uint64_t{1} << 32;
    VirtualClock clock((wrapMs - 2) * kNsPerMs);
    EXPECT_EQ(clock.nowMs(), 0xFFFFFFFEu);
    const uint32_t start = clock.nowMs();
    clock.sleepMs(1);
    EXPECT_EQ(clock.nowMs(), 0xFFFFFFFFu);
    clock.sleepMs(1);
    EXPECT_EQ(clock.nowMs(), 0u);
    clock.sleepMs(5);
    EXPECT_EQ(clock.nowMs(), 5u);
    // Elapsed time in unsigned 32-bit arithmetic stays right across the wrap.
    EXPECT_EQ(static_cast<uint32_t>(clock.nowMs() - start), 7u);
    EXPECT_EQ(clock.nowNs(), (wrapMs + 5) * kNsPerMs);
}

}  // namespace
}  // namespace burnet
