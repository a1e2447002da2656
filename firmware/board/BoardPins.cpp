// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardPins.h"

#include <avr/io.h>
#include <util/delay.h>

#include "HangGuard.h"
#include "Ticks.h"
#include "firmware/core/BoardPinMap.h"

namespace burnet {
namespace firmware {

namespace {

using namespace pinmap;

const uint8_t kClockBit = bitOf(kClock);
const uint8_t kDataBit = bitOf(kData);
const uint8_t kLedBit = bitOf(kLed);
const uint8_t kVddBit = bitOf(kVddOn);
const uint8_t kVppBit = bitOf(kVppOn);
const uint8_t kMclrLowBit = bitOf(kMclrLow);
const uint8_t kPumpBits = bitOf(kPumpA) | bitOf(kPumpB);
const uint8_t kPgmBit = bitOf(kPgmLow);
const uint8_t kVpp9Bit = bitOf(pinmap::kVpp9V);
const uint8_t kPgmRb3Bit = bitOf(kPgmRb3);
const uint8_t kIcspPgmBit = bitOf(kIcspPgm);
const uint8_t kLineBitsB = kVpp9Bit | kPgmRb3Bit | kIcspPgmBit;
const uint8_t kVpp13Bit = bitOf(pinmap::kVpp13V);

// Half a clock period of the port-written bits, besides the port writes'
// own cycles: the circuit still gives the chip its set-up and hold six
// times over (the board notes' "Proof in ngspice"), and a word's bits take
// half the time of the core's 1 us half clock.
const double kBoardHalfClockUs = 0.5;

// Timer 0 in fast PWM at 16 MHz / 256 = 62.5 kHz, half on: OC0A (D6) plain,
// OC0B (D5) inverted, so the pump's two phases are always opposite.
void startPump() {
    OCR0A = 128;
    OCR0B = 128;
    TCNT0 = 0;
    TCCR0A = _BV(COM0A1) | _BV(COM0B1) | _BV(COM0B0) | _BV(WGM01) | _BV(WGM00);
    TCCR0B = _BV(CS00);
}

// The pins go back to their port bits, which are low.
void stopPump() {
    TCCR0B = 0;
    TCCR0A = 0;
}

}  // namespace

void BoardPins::init() {
    stopPump();
    PORTD &= static_cast<uint8_t>(~(kVddBit | kVppBit | kPumpBits | kPgmBit));
    PORTD |= kMclrLowBit;
    DDRD |= kVddBit | kVppBit | kMclrLowBit | kPumpBits | kPgmBit;
    PORTB &= static_cast<uint8_t>(~(kClockBit | kDataBit | kLedBit | kLineBitsB));
    DDRB |= kClockBit | kDataBit | kLedBit | kLineBitsB;
    // A3 rests near 2.5 V on the clamp's divider while released: its
    // digital input off, so that it draws nothing there.
    DIDR0 |= _BV(ADC3D);
    PORTC &= static_cast<uint8_t>(~kVpp13Bit);
    DDRC &= static_cast<uint8_t>(~kVpp13Bit);
    lowVoltage_ = false;
}

// The pump makes the chip's supply as well as the programming voltage: it
// runs while the chip's supply is on, so that VPP exists only while a chip
// operation runs (in low-voltage mode with the clamp at 9 V, never on MCLR).
void BoardPins::setVdd(bool on) {
    if (on) {
        startPump();
        PORTD |= kVddBit;
    } else {
        PORTD &= static_cast<uint8_t>(~kVddBit);
        stopPump();
    }
}

// The pump alone, the socket still without supply; setVdd(false) stops it.
void BoardPins::raiseVppAlone() {
    if (!lowVoltage_) {
        startPump();
    }
}

// The clamp rests at about 11 V; A3 at 0 V (never driven high) lifts it to
// 13 V, D10 high lowers it to 9 V; both at once would give about 10.5 V, so
// A3 is released before D10 rises. Set before the pump starts. Low-voltage
// mode keeps the clamp at 9 V: the pump runs for VDD.
void BoardPins::setVppMode(VppMode mode) {
    lowVoltage_ = mode == VppMode::LowVoltage;
    if (mode == VppMode::Volts13) {
        PORTB &= static_cast<uint8_t>(~kVpp9Bit);
        PORTC &= static_cast<uint8_t>(~kVpp13Bit);
        DDRC |= kVpp13Bit;
        return;
    }
    DDRC &= static_cast<uint8_t>(~kVpp13Bit);
    if (mode == VppMode::Volts11) {
        PORTB &= static_cast<uint8_t>(~kVpp9Bit);
    } else {
        PORTB |= kVpp9Bit;
    }
}

// D7 drives RB4 (socket pin 10), D11 RB3 (pin 9), D12 the ICSP header's
// pin 6, which goes with whichever the chip has.
void BoardPins::setPgm(PgmPin pin) {
    PORTD &= static_cast<uint8_t>(~kPgmBit);
    PORTB &= static_cast<uint8_t>(~(kPgmRb3Bit | kIcspPgmBit));
    if (pin == PgmPin::Rb4) {
        PORTD |= kPgmBit;
    } else if (pin == PgmPin::Rb3) {
        PORTB |= kPgmRb3Bit;
    }
    if (pin != PgmPin::None) {
        PORTB |= kIcspPgmBit;
    }
}

// The stage that is on goes off first; the other comes on only after the
// dead time, once the first has let go (its transistor's storage time), so
// the two never conduct together. With neither on, MCLR rests at 0 V on its
// pull-down R12, or with the socket's VDD on at VDD through D10 and R46:
// Mclr::Vdd is both stages off (the low-voltage entry). The high side lets
// go slowly (its transistor's storage time), the pull-down at once: from
// 0 V to VPP the gap is short, so that MCLR passes VDD on its way up well
// within the chips' MCLR rise time (TVHHR: 8 us on the 16F84 family).
void BoardPins::setMclr(Mclr level) {
    const bool vppWasOn = (PORTD & kVppBit) != 0;
    PORTD &= static_cast<uint8_t>(~(kVppBit | kMclrLowBit));
    switch (level) {
        case Mclr::Gnd:
            waitUs(kDeadTimeUs);
            PORTD |= kMclrLowBit;
            break;
        case Mclr::Vdd: break;
        case Mclr::Vpp:
            if (vppWasOn) {
                PORTD |= kVppBit;
            } else {
                _delay_us(kPullDownReleaseUs);
                PORTD |= kVppBit;
            }
            break;
    }
}

void BoardPins::setClock(bool high) {
    if (high) {
        PORTB |= kClockBit;
    } else {
        PORTB &= static_cast<uint8_t>(~kClockBit);
    }
}

void BoardPins::driveData(bool high) {
    if (high) {
        PORTB |= kDataBit;
    } else {
        PORTB &= static_cast<uint8_t>(~kDataBit);
    }
    DDRB |= kDataBit;
}

// An input without the internal pull-up: the board's resistor holds the line.
void BoardPins::releaseData() {
    DDRB &= static_cast<uint8_t>(~kDataBit);
    PORTB &= static_cast<uint8_t>(~kDataBit);
}

bool BoardPins::readData() {
    return (PINB & kDataBit) != 0;
}

// The core's sequence of edges, with the port written directly: a call per
// edge would stretch every bit to several microseconds.
// The value moves on a bit a clock: a shift by the bit's place is a loop
// on the AVR, which would stretch the later bits of a word.
void BoardPins::clockOut(uint16_t value, uint8_t count) {
    DDRB |= kDataBit;
    for (uint8_t i = 0; i < count; ++i, value = static_cast<uint16_t>(value >> 1)) {
        PORTB |= kClockBit;
        if (value & 1) {
            PORTB |= kDataBit;
        } else {
            PORTB &= static_cast<uint8_t>(~kDataBit);
        }
        _delay_us(kBoardHalfClockUs);
        PORTB &= static_cast<uint8_t>(~kClockBit);
        _delay_us(kBoardHalfClockUs);
    }
}

uint16_t BoardPins::clockInWord() {
    uint16_t word = 0;
    uint16_t bit = 1;
    for (uint8_t i = 0; i < 16; ++i) {
        PORTB |= kClockBit;
        _delay_us(kBoardHalfClockUs);
        PORTB &= static_cast<uint8_t>(~kClockBit);
        _delay_us(kBoardHalfClockUs);
        if (i >= 1 && i <= 14) {
            if ((PINB & kDataBit) != 0) {
                word = static_cast<uint16_t>(word | bit);
            }
            bit = static_cast<uint16_t>(bit << 1);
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
// more for every word of a block. A wait is the firmware doing its work,
// not hanging: the watchdog is told.
void BoardPins::waitMs(uint16_t ms) {
    stillServing();
    while (ms-- > 0) {
        _delay_us(1000);
        stillServing();
    }
}

void BoardPins::makeSafe() {
    PORTD &= static_cast<uint8_t>(~kVppBit);
    _delay_us(kDeadTimeUs);
    PORTD |= kMclrLowBit;
    _delay_ms(1);
    PORTD &= static_cast<uint8_t>(~(kVddBit | kPgmBit));
    stopPump();
    PORTB &= static_cast<uint8_t>(~(kClockBit | kDataBit | kLineBitsB));
}

void BoardPins::setLed(bool on) {
    if (on) {
        PORTB |= kLedBit;
    } else {
        PORTB &= static_cast<uint8_t>(~kLedBit);
    }
}

}  // namespace firmware
}  // namespace burnet
