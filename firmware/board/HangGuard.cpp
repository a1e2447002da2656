// SPDX-License-Identifier: GPL-3.0-or-later
#include "HangGuard.h"

#include <avr/io.h>
#include <avr/wdt.h>

#include "BoardPins.h"

namespace burnet {
namespace firmware {

namespace {

// Kept over the restart (.noinit: the C runtime leaves it as it was); a
// power-up leaves it at random, which the odds of this one value cover.
const uint16_t kRestartMark = 0xB84A;
uint16_t restartMark __attribute__((section(".noinit")));

volatile uint16_t quietMs;
volatile bool armed;

}  // namespace

void armHangGuard() {
    quietMs = 0;
    armed = true;
    wdt_enable(WDTO_1S);
}

void stillServing() {
    wdt_reset();
    quietMs = 0;
}

void hangGuardTick() {
    if (!armed || ++quietMs < kHangLimitMs) {
        return;
    }
    // Interrupts are off in here, and stay off until the restarted firmware
    // has set everything up again.
    BoardPins::makeSafe();
    restartMark = kRestartMark;
    wdt_disable();
    asm volatile("jmp 0");
}

bool restartedAfterHang() {
    const bool restarted = restartMark == kRestartMark;
    restartMark = 0;
    return restarted;
}

}  // namespace firmware
}  // namespace burnet
