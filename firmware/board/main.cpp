// SPDX-License-Identifier: GPL-3.0-or-later
// The serial programmer's firmware: the protocol core on the board's pins,
// fed from the USART.

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/wdt.h>

#include "BoardAdc.h"
#include "BoardPins.h"
#include "HangGuard.h"
#include "Ticks.h"
#include "Uart.h"
#include "firmware/core/BoardCircuitFrames.h"
#include "firmware/core/ProgrammerCore.h"

// What reset the ATmega last, kept from before the C runtime starts (a
// bootloader may have cleared it: see HangGuard.h). The watchdog stays on
// after a reset it caused (at its shortest time-out), so it is turned off
// here, before anything else can take 16 ms.
uint8_t resetCause __attribute__((section(".noinit")));
extern "C" void takeResetCause() __attribute__((naked, used, section(".init3")));
extern "C" void takeResetCause() {
    resetCause = MCUSR;
    MCUSR = 0;
    wdt_disable();
}

// Called only through a broken object; there is no heap and no exception.
extern "C" void __cxa_pure_virtual() {
    for (;;) {
    }
}

namespace {

using namespace burnet::firmware;

class UartReplies final : public ReplySink {
public:
    void reply(ReplyKind, const uint8_t* bytes, uint8_t count, bool) override {
        for (uint8_t i = 0; i < count; ++i) {
            putByte(bytes[i]);
        }
    }
};

class UartSpeed final : public LineSpeed {
public:
    bool possible(uint32_t baud) override { return uartRatePossible(baud); }
    void set(uint32_t baud) override { setUartRate(baud); }
};

// Programming mode, or a static level of the board test, ends by itself
// when the host has sent nothing for this long: it may have died.
const uint16_t kHostQuietMs = 10000;

BoardPins pins;
BoardAdc adc;
UartReplies replies;
UartSpeed speed;
ProgrammerCore core(pins, replies);
BoardCircuitFrames circuit(core, pins, adc);

void sayWatchdogReset() {
    BoardLine line(replies);
    line.begin(kBoardFault);
    line.text("the programmer board restarted: its firmware had stopped answering");
    line.end();
}

}  // namespace

int main() {
    pins.init();
    adc.init();
    startTicks();
    startUart();
    sei();
    core.saysWhoItIs(true, &speed);
    core.watchSupplies(&adc);
    core.addBoardFrames(circuit);
    core.start();
    const bool restarted = restartedAfterHang();
    if (restarted || (resetCause & _BV(WDRF))) {
        sayWatchdogReset();
    }
    resetCause = 0;
    // The longest wait, a block's programming waits, tells the guards at each wait.
    armHangGuard();
    uint16_t lastByteMs = msNow();
    for (;;) {
        stillServing();
        uint8_t byte;
        if (takeByteOrSleep(byte)) {
            // The bytes already here go straight to the core: at 1 Mbaud the
            // loop's other work on every byte would fall behind the line.
            do {
                core.receive(byte);
            } while (takeWaitingByte(byte));
            lastByteMs = msNow();
            if (core.inProgrammingMode()) {
                circuit.forgetLevel();
            }
        } else if ((core.inProgrammingMode() || circuit.levelOn() || core.vppCeilingAt9V()) &&
                   static_cast<uint16_t>(msNow() - lastByteMs) >= kHostQuietMs) {
            core.abandonProgramMode();
            circuit.allOff();
            core.dropPartialFrame();
            core.forgetVppCeiling();
        }
        pins.setLed(core.inProgrammingMode() || circuit.levelOn());
    }
}
