// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardPins.h"

#include <avr/io.h>
#include <util/delay.h>

#include "Ticks.h"

namespace burnet {
namespace firmware {

namespace {

const uint8_t kClock = _BV(PB0);
const uint8_t kData = _BV(PB1);
const uint8_t kLed = _BV(PB5);
const uint8_t kVdd = _BV(PD4);
const uint8_t kVpp = _BV(PD5);
const uint8_t kMclrLow = _BV(PD6);

}  // namespace

void BoardPins::init() {
    PORTD &= static_cast<uint8_t>(~(kVdd | kVpp));
    PORTD |= kMclrLow;
    DDRD |= kVdd | kVpp | kMclrLow;
    PORTB &= static_cast<uint8_t>(~(kClock | kData | kLed));
    DDRB |= kClock | kData | kLed;
}

void BoardPins::setVdd(bool on) {
    if (on) {
        PORTD |= kVdd;
    } else {
        PORTD &= static_cast<uint8_t>(~kVdd);
    }
}

// One write of the port switches both stages at once: MCLR goes from 0 V
// straight to the programming voltage and back (the chip enters programming
// mode only on a rise from 0 V), and the two stages are never on together.
void BoardPins::setMclr(Mclr level) {
    const uint8_t others = static_cast<uint8_t>(PORTD & ~(kVpp | kMclrLow));
    switch (level) {
        case Mclr::Gnd: PORTD = others | kMclrLow; break;
        case Mclr::Vdd: PORTD = others; break;
        case Mclr::Vpp: PORTD = others | kVpp; break;
    }
}

void BoardPins::setClock(bool high) {
    if (high) {
        PORTB |= kClock;
    } else {
        PORTB &= static_cast<uint8_t>(~kClock);
    }
}

void BoardPins::driveData(bool high) {
    if (high) {
        PORTB |= kData;
    } else {
        PORTB &= static_cast<uint8_t>(~kData);
    }
    DDRB |= kData;
}

// An input without the internal pull-up: the board's resistor holds the line.
void BoardPins::releaseData() {
    DDRB &= static_cast<uint8_t>(~kData);
    PORTB &= static_cast<uint8_t>(~kData);
}

bool BoardPins::readData() {
    return (PINB & kData) != 0;
}

// The core's sequence of edges, with the port written directly: a call per
// edge would stretch every bit to several microseconds.
void BoardPins::clockOut(uint16_t value, uint8_t count) {
    DDRB |= kData;
    for (uint8_t i = 0; i < count; ++i) {
        PORTB |= kClock;
        if ((value >> i) & 1) {
            PORTB |= kData;
        } else {
            PORTB &= static_cast<uint8_t>(~kData);
        }
        _delay_us(kHalfClockUs);
        PORTB &= static_cast<uint8_t>(~kClock);
        _delay_us(kHalfClockUs);
    }
}

uint16_t BoardPins::clockInWord() {
    uint16_t word = 0;
    for (uint8_t i = 0; i < 16; ++i) {
        PORTB |= kClock;
        _delay_us(kHalfClockUs);
        PORTB &= static_cast<uint8_t>(~kClock);
        _delay_us(kHalfClockUs);
        if (i >= 1 && i <= 14 && (PINB & kData) != 0) {
            word = static_cast<uint16_t>(word | (1u << (i - 1)));
        }
    }
    return word;
}

void BoardPins::waitUs(uint16_t us) {
    while (us-- > 0) {
        _delay_us(1);
    }
}

// Counted in cycles rather than in timer ticks: a tick's wait may be up to
// 1 ms longer than asked, which on an 8 ms programming cycle is an eighth
// more for every word of a block.
void BoardPins::waitMs(uint16_t ms) {
    while (ms-- > 0) {
        _delay_us(1000);
    }
}

void BoardPins::setLed(bool on) {
    if (on) {
        PORTB |= kLed;
    } else {
        PORTB &= static_cast<uint8_t>(~kLed);
    }
}

}  // namespace firmware
}  // namespace burnet
