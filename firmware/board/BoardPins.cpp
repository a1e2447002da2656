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

void BoardPins::waitUs(uint16_t us) {
    while (us-- > 0) {
        _delay_us(1);
    }
}

void BoardPins::waitMs(uint16_t ms) {
    sleepMs(ms);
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
