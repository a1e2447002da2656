// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rate of a free-running counter (the processor's time-stamp counter)
// measured against the monotonic clock, for waits timed on the counter.

#include <cstdint>
#include <functional>

namespace burnet {

// Counts per nanosecond of counter against clockNs over at least windowNs
// of the clock. Never below the true rate, whatever pauses the thread takes
// between the reads, so that a wait of n ns counted at this rate lasts at
// least n ns. 0 when the readings give no rate.
double measureCountsPerNs(const std::function<uint64_t()>& counter,
                          const std::function<uint64_t()>& clockNs, uint64_t windowNs);

}  // namespace burnet
