// SPDX-License-Identifier: GPL-3.0-or-later
#include "Uart.h"

#include "Ticks.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <util/atomic.h>

#define BAUD 19200
#include <util/setbaud.h>

namespace {

// Powers of two, so that the indices wrap by masking (the byte indices wrap
// by themselves at 256). The received bytes' queue holds a whole row frame
// (9 + 64 words: 283 characters) with room to spare: the main loop takes a
// character in a little more than the 10 us it takes at 1 Mbaud, so a long
// frame would overrun a smaller queue before its end.
template <uint16_t Size>
struct Queue {
    static const uint8_t kMask = static_cast<uint8_t>(Size - 1);
    // A full queue of 256 would read as empty: one place stays free.
    static const uint8_t kRoom = static_cast<uint8_t>(Size == 256 ? 255 : Size);
    uint8_t bytes[Size];
    volatile uint8_t head;  // written by the producer
    volatile uint8_t tail;  // written by the consumer
};

Queue<256> received;
Queue<64> toSend;

template <uint16_t Size>
uint8_t fill(const Queue<Size>& q) {
    return static_cast<uint8_t>(q.head - q.tail);
}

// Sleeps until an interrupt, unless ready() already holds: the check and the
// sleep happen with interrupts off, so no wake-up is lost between them.
template <typename Ready>
void sleepUntil(Ready ready) {
    set_sleep_mode(SLEEP_MODE_IDLE);
    for (;;) {
        cli();
        if (ready()) {
            sei();
            return;
        }
        sleep_enable();
        sei();  // the instruction after sei runs before any interrupt
        sleep_cpu();
        sleep_disable();
    }
}

}  // namespace

// A byte that finds the queue full is lost, as on a line without flow control.
ISR(USART_RX_vect) {
    const uint8_t byte = UDR0;
    if (fill(received) < received.kRoom) {
        received.bytes[received.head & received.kMask] = byte;
        received.head = static_cast<uint8_t>(received.head + 1);
    }
}

ISR(USART_UDRE_vect) {
    if (fill(toSend) == 0) {
        UCSR0B &= static_cast<uint8_t>(~_BV(UDRIE0));
        return;
    }
    UDR0 = toSend.bytes[toSend.tail & toSend.kMask];
    toSend.tail = static_cast<uint8_t>(toSend.tail + 1);
}

namespace burnet {
namespace firmware {

void startUart() {
    UBRR0H = UBRRH_VALUE;
    UBRR0L = UBRRL_VALUE;
#if USE_2X
    UCSR0A |= _BV(U2X0);
#else
    UCSR0A &= static_cast<uint8_t>(~_BV(U2X0));
#endif
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);  // 8 data bits, no parity, 1 stop bit
    UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
}

namespace {

// The double-speed divisor nearest the rate, 0 when none is within 0.5 %.
uint16_t divisorFor(uint32_t baud) {
    const uint32_t divided = F_CPU / 8;
    const uint32_t ubrr = (divided + baud / 2) / baud;
    if (ubrr == 0 || ubrr > 4096) {
        return 0;
    }
    const uint32_t made = divided / ubrr;
    const uint32_t off = made > baud ? made - baud : baud - made;
    return off * 200 <= baud ? static_cast<uint16_t>(ubrr) : 0;
}

}  // namespace

bool uartRatePossible(uint32_t baud) {
    return baud == BAUD || divisorFor(baud) != 0;
}

void setUartRate(uint32_t baud) {
    sleepUntil([] { return fill(toSend) == 0; });
    // The last byte is still in the shift register: at 19200 baud a byte
    // takes 0.52 ms, and the rates switched between are no slower.
    while ((UCSR0A & _BV(UDRE0)) == 0) {
    }
    sleepMs(2);
    // The speed bit before the divisor: a USART model that works out the rate
    // when the divisor is written (simavr's) then has the rate the line has.
    if (baud == BAUD) {
#if USE_2X
        UCSR0A = _BV(U2X0);
#else
        UCSR0A = 0;
#endif
        UBRR0H = UBRRH_VALUE;
        UBRR0L = UBRRL_VALUE;
        return;
    }
    const uint16_t ubrr = static_cast<uint16_t>(divisorFor(baud) - 1);
    UCSR0A = _BV(U2X0);
    UBRR0H = static_cast<uint8_t>(ubrr >> 8);
    UBRR0L = static_cast<uint8_t>(ubrr & 0xFF);
}

uint8_t takeByte() {
    sleepUntil([] { return fill(received) != 0; });
    const uint8_t byte = received.bytes[received.tail & received.kMask];
    received.tail = static_cast<uint8_t>(received.tail + 1);
    return byte;
}

bool takeWaitingByte(uint8_t& byte) {
    if (fill(received) == 0) {
        return false;
    }
    byte = received.bytes[received.tail & received.kMask];
    received.tail = static_cast<uint8_t>(received.tail + 1);
    return true;
}

bool takeByteOrSleep(uint8_t& byte) {
    set_sleep_mode(SLEEP_MODE_IDLE);
    cli();
    if (fill(received) != 0) {
        sei();
        byte = takeByte();
        return true;
    }
    sleep_enable();
    sei();  // the instruction after sei runs before any interrupt
    sleep_cpu();
    sleep_disable();
    return false;
}

void putByte(uint8_t byte) {
    sleepUntil([] { return fill(toSend) < toSend.kRoom; });
    toSend.bytes[toSend.head & toSend.kMask] = byte;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        toSend.head = static_cast<uint8_t>(toSend.head + 1);
        UCSR0B |= _BV(UDRIE0);
    }
}

}  // namespace firmware
}  // namespace burnet
