// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cheapest time stamp there is for timing single ticks: the processor's
// time-stamp counter when the kernel's monotonic clock runs on it (the same
// clock, read without the conversion), else CLOCK_MONOTONIC. Every tick
// sample carries the cost of one stamp, so the cheaper the better.

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/TickDelay.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define BURNET_BENCH_TSC 1
#endif

namespace burnet::bench {

class TickStamp {
public:
    TickStamp() {
#ifdef BURNET_BENCH_TSC
        std::ifstream in("/sys/devices/system/clocksource/clocksource0/current_clocksource");
        std::string source;
        if (in >> source && source == "tsc") {
            // 50 ms against the monotonic clock gives the rate to a few parts per million.
            const uint64_t ns0 = monotonicNs();
            const uint64_t tsc0 = __rdtsc();
            while (monotonicNs() - ns0 < 50000000u) {
            }
            const uint64_t ns1 = monotonicNs();
            const uint64_t tsc1 = __rdtsc();
            if (tsc1 > tsc0) {
                nsPerCount_ = static_cast<double>(ns1 - ns0) / static_cast<double>(tsc1 - tsc0);
                tsc_ = true;
            }
        }
#endif
    }

    uint64_t now() const {
#ifdef BURNET_BENCH_TSC
        if (tsc_) {
            return __rdtsc();
        }
#endif
        return monotonicNs();
    }

    double toNs(uint64_t stamps) const {
        return tsc_ ? static_cast<double>(stamps) * nsPerCount_ : static_cast<double>(stamps);
    }

    const char* name() const {
        return tsc_ ? "time-stamp counter" : "CLOCK_MONOTONIC";
    }

private:
    bool tsc_ = false;
    double nsPerCount_ = 1;
};

}  // namespace burnet::bench
