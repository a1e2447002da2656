// SPDX-License-Identifier: GPL-3.0-or-later
// The serial programmer's firmware: the protocol core on the board's pins,
// fed from the USART.

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/wdt.h>

#include "BoardPins.h"
#include "Ticks.h"
#include "Uart.h"
#include "firmware/core/ProgrammerCore.h"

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

BoardPins pins;
UartReplies replies;
ProgrammerCore core(pins, replies);

}  // namespace

int main() {
    // A watchdog left running by a bootloader would reset the programmer.
    MCUSR = 0;
    wdt_disable();
    pins.init();
    startTicks();
    startUart();
    sei();
    core.start();
    for (;;) {
        core.receive(takeByte());
        pins.setLed(core.inProgrammingMode());
    }
}
