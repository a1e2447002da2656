// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Time as the chip work needs it: a millisecond tick count that wraps like the
// PC's 32-bit tick counter, monotonic nanoseconds for the emulated hardware,
// millisecond sleeps and the interval-timer tick that paces the clock line.

#include <cstdint>

namespace burnet {

// One period of the PC interval timer's 1.193182 MHz input (838.1 ns), rounded
// up so that a tick is never shorter than the timer period it stands for.
inline constexpr uint64_t kTickNs = 839;

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t nowMs() = 0;
    virtual uint64_t nowNs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
    // One tick of the interval timer (the line driver's half clock period).
    virtual void tick() = 0;
};

// The machine's monotonic clock; ticks busy-wait, sleeps really sleep.
class SteadyClock final : public Clock {
public:
    uint32_t nowMs() override;
    uint64_t nowNs() override;
    void sleepMs(uint32_t ms) override;
    void tick() override;
};

// Time that moves only when asked to: sleeps and ticks advance it at once, so
// whole sessions run instantly and their waits can be summed exactly.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint64_t startNs = 0) : nowNs_(startNs) {}
    uint32_t nowMs() override { return static_cast<uint32_t>(nowNs_ / 1000000u); }
    uint64_t nowNs() override { return nowNs_; }
    void sleepMs(uint32_t ms) override;
    void tick() override;

    void advanceNs(uint64_t ns) { nowNs_ += ns; }
    uint64_t sleptMs() const { return sleptMs_; }
    uint64_t sleepCount() const { return sleepCount_; }
    uint64_t ticks() const { return ticks_; }

private:
    uint64_t nowNs_;
    uint64_t sleptMs_ = 0;
    uint64_t sleepCount_ = 0;
    uint64_t ticks_ = 0;
};

}  // namespace burnet
