// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include "platform/StopSignals.h"

#include <cerrno>
#include <ctime>

#include "platform/TickDelay.h"

namespace burnet {

namespace {
constexpr uint64_t kWakeUpMarginNs = 400000;
}  // namespace

uint32_t SteadyClock::nowMs() {
    return static_cast<uint32_t>(monotonicNs() / 1000000u);
}

uint64_t SteadyClock::nowNs() {
    return monotonicNs();
}

void SteadyClock::sleepMs(uint32_t ms) {
    // Sleep to an absolute deadline, less the time a sleeping thread may take
    // to be woken, then wait out the rest: a Write makes over a thousand
    // 12 ms sleeps, and a late wake-up on each would add up to a fifth of a
    // second.
    const uint64_t deadline = monotonicNs() + static_cast<uint64_t>(ms) * 1000000u;
    if (deadline > monotonicNs() + kWakeUpMarginNs) {
        const uint64_t wake = deadline - kWakeUpMarginNs;
        timespec at{static_cast<time_t>(wake / 1000000000u), static_cast<long>(wake % 1000000000u)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR &&
               stopSignal() == 0) {
        }
    }
    // A program asked to stop does not sit out a pause first.
    while (monotonicNs() < deadline && stopSignal() == 0) {
    }
}

void SteadyClock::tick() {
    oneTickDelay(1);
}

void VirtualClock::sleepMs(uint32_t ms) {
    nowNs_ += static_cast<uint64_t>(ms) * 1000000u;
    sleptMs_ += ms;
    ++sleepCount_;
}

void VirtualClock::tick() {
    nowNs_ += kTickNs;
    ++ticks_;
}

}  // namespace burnet
