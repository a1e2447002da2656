// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What keeps a hung firmware from holding the socket. Two guards, as the
// ATmega's watchdog alone cannot restart the board behind every bootloader:
// after a watchdog reset the chip keeps its watchdog on at 16 ms, and an
// old Nano's bootloader never turns it off, so that board would reset in its
// bootloader for as long as it has power.
// - The 1 ms tick counts the time since the firmware last showed it serves.
//   At kHangLimitMs it makes the socket safe (VPP off, then VDD), turns the
//   watchdog off and starts the firmware again from its first instruction,
//   without a reset: no bootloader runs. The restarted firmware says so once.
// - The watchdog, at kWatchdogLimit, catches a hang with interrupts off,
//   where no tick comes. Its reset turns every pin into an input, which
//   leaves every stage of the board off.

#include <stdint.h>

namespace burnet {
namespace firmware {

// Longer than any wait of the firmware's between two calls of stillServing.
const uint16_t kHangLimitMs = 500;

// The watchdog on, at about twice the tick's limit.
void armHangGuard();
// The firmware is doing its work: both guards start counting again.
void stillServing();
// From the 1 ms tick's interrupt.
void hangGuardTick();
// True once after a restart the tick made.
bool restartedAfterHang();

}  // namespace firmware
}  // namespace burnet
