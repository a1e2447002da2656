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

}  // namespace

volatile uint16_t hangQuietMs;
volatile bool hangGuardArmed;

void armHangGuard() {
    hangQuietMs = 0;
    hangGuardArmed = true;
    wdt_enable(WDTO_1S);
}

bool restartedAfterHang() {
    const bool restarted = restartMark == kRestartMark;
    restartMark = 0;
    return restarted;
}

}  // namespace firmware
}  // namespace burnet

// Entered from the tick's interrupt, whose interrupts stay off until the
// restarted firmware has set everything up again.
extern "C" __attribute__((used)) void burnetRestartAfterHang() {
    using namespace burnet::firmware;
    BoardPins::makeSafe();
    restartMark = kRestartMark;
    wdt_disable();
    asm volatile("jmp 0");
}
