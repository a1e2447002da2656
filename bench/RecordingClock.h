// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A clock that passes every call on to another one and counts the waits asked
// of it, so that a run on the real clock can be set against the time its
// sleeps and ticks stand for.

#include <cstdint>

#include "platform/Clock.h"

namespace burnet::bench {

// The interval timer's period that a tick stands for, in whole nanoseconds.
inline constexpr double kTimerPeriodNs = 838.0;

class RecordingClock final : public Clock {
public:
    explicit RecordingClock(Clock& target) : target_(target) {}

    uint32_t nowMs() override { return target_.nowMs(); }
    uint64_t nowNs() override { return target_.nowNs(); }
    // Sleeps are few and long: timing each one costs nothing that shows, and
    // tells how far the sleeps overran. Ticks are not timed, since a time
    // stamp on each would be a good part of the overhead being measured.
    void sleepMs(uint32_t ms) override {
        sleptMs_ += ms;
        ++sleeps_;
        const uint64_t start = target_.nowNs();
        target_.sleepMs(ms);
        sleepingNs_ += target_.nowNs() - start;
    }
    void tick() override {
        ++ticks_;
        target_.tick();
    }

    uint64_t sleptMs() const { return sleptMs_; }
    uint64_t sleeps() const { return sleeps_; }
    uint64_t ticks() const { return ticks_; }
    // How long the sleeps really took, in all.
    uint64_t sleepingNs() const { return sleepingNs_; }
    // What the recorded waits add up to: the sleeps plus a timer period per tick.
    double floorNs() const {
        return static_cast<double>(sleptMs_) * 1e6 + static_cast<double>(ticks_) * kTimerPeriodNs;
    }
    void reset() { sleptMs_ = sleeps_ = ticks_ = sleepingNs_ = 0; }

private:
    Clock& target_;
    uint64_t sleptMs_ = 0;
    uint64_t sleeps_ = 0;
    uint64_t ticks_ = 0;
    uint64_t sleepingNs_ = 0;
};

}  // namespace burnet::bench
