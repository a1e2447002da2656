// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TickDelay.h"

#include <ctime>
#include <fstream>
#include <string>

#include "platform/Clock.h"
#include "platform/CounterCalibration.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define BURNET_HAVE_TSC 1
#endif

namespace burnet {

uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

namespace {

void spinOnMonotonic(uint16_t count) {
    const uint64_t deadline = monotonicNs() + count * kTickNs;
    while (monotonicNs() < deadline) {
    }
}

#ifdef BURNET_HAVE_TSC

// When the kernel itself keeps CLOCK_MONOTONIC on the processor's time-stamp
// counter, the counter is the same clock read without the conversion, at a
// third of the cost; that cost is most of what a tick adds to its 839 ns.
struct TscRate {
    bool usable = false;
    double countsPerNs = 0;
};

bool kernelClockIsTsc() {
    std::ifstream in("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    std::string source;
    return static_cast<bool>(in >> source) && source == "tsc";
}

TscRate measureTscRate() {
    TscRate rate;
    if (!kernelClockIsTsc()) {
        return rate;
    }
    // Two milliseconds of both clocks give the rate to a few parts in a
    // hundred thousand; a small margin keeps every tick at least 839 ns.
    rate.countsPerNs =
        measureCountsPerNs([] { return static_cast<uint64_t>(__rdtsc()); }, monotonicNs, 2000000u);
    rate.usable = rate.countsPerNs > 0.1;
    return rate;
}

const TscRate& tscRate() {
    static const TscRate rate = measureTscRate();
    return rate;
}

#endif

}  // namespace

void oneTickDelay(uint16_t count) {
#ifdef BURNET_HAVE_TSC
    const TscRate& rate = tscRate();
    if (rate.usable) {
        const uint64_t start = __rdtsc();
        const auto counts = static_cast<uint64_t>(static_cast<double>(count * kTickNs) *
                                                  rate.countsPerNs * 1.0002) +
                            1;
        while (__rdtsc() - start < counts) {
        }
        return;
    }
#endif
    spinOnMonotonic(count);
}

}  // namespace burnet
