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

#include <avr/wdt.h>
#include <stdint.h>

namespace burnet {
namespace firmware {

// Longer than any wait of the firmware's between two calls of stillServing.
const uint16_t kHangLimitMs = 500;

// The watchdog on, at about twice the tick's limit.
void armHangGuard();
// True once after a restart the tick made.
bool restartedAfterHang();

extern volatile uint16_t hangQuietMs;
extern volatile bool hangGuardArmed;

// The firmware is doing its work: both guards start counting again. (The
// tick may count between the two bytes of the store: it then sees a value
// no larger than before, never a false hang.)
inline void stillServing() {
    wdt_reset();
    hangQuietMs = 0;
}

}  // namespace firmware
}  // namespace burnet

// Makes the socket safe and starts the firmware again; never returns.
extern "C" void burnetRestartAfterHang();

// From the 1 ms tick's interrupt. The restart is jumped to, not called, so
// that the interrupt saves no more registers than its count needs: the
// tick comes every millisecond, also during the chip's programming waits.
inline void hangGuardTick() {
    using namespace burnet::firmware;
    if (hangGuardArmed) {
        const uint16_t quiet = static_cast<uint16_t>(hangQuietMs + 1);
        hangQuietMs = quiet;
        if (quiet >= kHangLimitMs) {
            asm volatile("jmp burnetRestartAfterHang");
        }
    }
}
