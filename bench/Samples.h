// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Order statistics of a set of timed samples.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace burnet::bench {

// The sample at fraction q (0.5: the median, 0.99: the 99th percentile) of
// the sorted samples, by the nearest rank; sorts them.
inline double quantile(std::vector<uint64_t>& samples, double q) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    auto rank = static_cast<size_t>(q * static_cast<double>(samples.size()));
    rank = std::min(rank, samples.size() - 1);
    return static_cast<double>(samples[rank]);
}

inline double mean(const std::vector<uint64_t>& samples) {
    if (samples.empty()) {
        return 0;
    }
    const double sum = std::accumulate(samples.begin(), samples.end(), 0.0);
    return sum / static_cast<double>(samples.size());
}

}  // namespace burnet::bench
