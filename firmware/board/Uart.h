// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The USART at 19200 baud 8N1, both directions buffered and driven by
// interrupts, so the programmer sleeps while it waits for the host.

#include <stdint.h>

namespace burnet {
namespace firmware {

void startUart();
// The next byte from the host; sleeps until one is there.
uint8_t takeByte();
// Queues a byte for the host; sleeps while the queue is full.
void putByte(uint8_t byte);

}  // namespace firmware
}  // namespace burnet
