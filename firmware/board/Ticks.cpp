// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ticks.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <util/atomic.h>

#include "HangGuard.h"

namespace {

volatile uint16_t ticks;

uint16_t ticksNow() {
    uint16_t now;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        now = ticks;
    }
    return now;
}

}  // namespace

ISR(TIMER2_COMPA_vect) {
    ticks = ticks + 1;
    hangGuardTick();
}

namespace burnet {
namespace firmware {

void startTicks() {
    TCCR2A = _BV(WGM21);            // clear on compare match
    TCCR2B = _BV(CS22);             // 16 MHz / 64
    OCR2A = F_CPU / 64 / 1000 - 1;  // 1 ms
    TIMSK2 = _BV(OCIE2A);
}

uint16_t msNow() {
    return ticksNow();
}

// The first tick may come at once, so ms + 1 ticks make at least ms.
void sleepMs(uint16_t ms) {
    const uint16_t start = ticksNow();
    while (static_cast<uint16_t>(ticksNow() - start) <= ms) {
        set_sleep_mode(SLEEP_MODE_IDLE);
        sleep_mode();
    }
}

}  // namespace firmware
}  // namespace burnet
