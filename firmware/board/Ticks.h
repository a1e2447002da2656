// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A 1 ms tick from timer 2; waits sleep between ticks.

#include <stdint.h>

namespace burnet {
namespace firmware {

void startTicks();
// Milliseconds since the ticks started, wrapping at 65536.
uint16_t msNow();
// Sleeps for at least ms milliseconds.
void sleepMs(uint16_t ms);

}  // namespace firmware
}  // namespace burnet
