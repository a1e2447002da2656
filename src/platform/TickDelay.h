// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace burnet {

// Busy-waits on CLOCK_MONOTONIC until count ticks have passed, measured from
// the moment of the call to an absolute deadline. Never sleeps: a sleep's
// granularity is far coarser than a tick.
void oneTickDelay(uint16_t count);

// CLOCK_MONOTONIC in nanoseconds.
uint64_t monotonicNs();

}  // namespace burnet
