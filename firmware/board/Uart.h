// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The USART, 8N1 at 19200 baud from the start (the line speed frame may
// switch it), both directions buffered and driven by
// interrupts, so the programmer sleeps while it waits for the host.

#include <stdint.h>

namespace burnet {
namespace firmware {

void startUart();
// The next byte from the host; sleeps until one is there.
uint8_t takeByte();
// A byte from the host when one is there; otherwise sleeps until the next
// interrupt (a byte, or the 1 ms tick) and returns false.
bool takeByteOrSleep(uint8_t& byte);
// A byte from the host when one is there, without sleeping.
bool takeWaitingByte(uint8_t& byte);
// Queues a byte for the host; sleeps while the queue is full.
void putByte(uint8_t byte);
// Whether the USART can make the rate within 0.5 % (double speed, 16 MHz).
bool uartRatePossible(uint32_t baud);
// Lets every queued byte leave the line, then switches to the rate.
void setUartRate(uint32_t baud);

}  // namespace firmware
}  // namespace burnet
