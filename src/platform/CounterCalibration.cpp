// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CounterCalibration.h"

namespace burnet {

namespace {

// One reading of the clock with the counter read just before and just after
// it: when the clock read ns, the counter stood between before and after.
struct Stamp {
    uint64_t before;
    uint64_t ns;
    uint64_t after;
};

Stamp stamp(const std::function<uint64_t()>& counter, const std::function<uint64_t()>& clockNs) {
    Stamp s{};
    s.before = counter();
    s.ns = clockNs();
    s.after = counter();
    return s;
}

// The tightest of a few stamps: a pause inside one widens only that one.
Stamp tightStamp(const std::function<uint64_t()>& counter,
                 const std::function<uint64_t()>& clockNs) {
    constexpr int kTries = 5;
    Stamp best = stamp(counter, clockNs);
    for (int i = 1; i < kTries; ++i) {
        const Stamp s = stamp(counter, clockNs);
        if (s.after - s.before < best.after - best.before) {
            best = s;
        }
    }
    return best;
}

}  // namespace

double measureCountsPerNs(const std::function<uint64_t()>& counter,
                          const std::function<uint64_t()>& clockNs, uint64_t windowNs) {
    const Stamp first = tightStamp(counter, clockNs);
    while (clockNs() - first.ns < windowNs) {
    }
    const Stamp last = tightStamp(counter, clockNs);
    if (last.ns <= first.ns || last.after <= first.before || first.after < first.before ||
        last.after < last.before) {
        return 0;
    }
    // From the counter's lowest possible value at the first reading to its
    // highest at the last: at most the true rate's counts, never fewer.
    return static_cast<double>(last.after - first.before) / static_cast<double>(last.ns - first.ns);
}

}  // namespace burnet
