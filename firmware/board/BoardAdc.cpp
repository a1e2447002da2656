// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardAdc.h"

#include <avr/io.h>

#include "firmware/core/BoardPinMap.h"

namespace burnet {
namespace firmware {

namespace {

using namespace pinmap;

// The channel's reading, the mean of four after one thrown away (the
// multiplexer's first conversion after a change is not to be trusted).
uint16_t read(uint8_t channel) {
    ADMUX = channel & 0x0F;  // REFS1:0 = 00, AREF
    uint16_t sum = 0;
    for (uint8_t i = 0; i < 5; ++i) {
        ADCSRA |= _BV(ADSC);
        while (ADCSRA & _BV(ADSC)) {
        }
        if (i > 0) {
            sum = static_cast<uint16_t>(sum + ADC);
        }
    }
    return static_cast<uint16_t>(sum / 4);
}

}  // namespace

void BoardAdc::init() {
    ADMUX = 0;
    // 16 MHz / 128 = 125 kHz, inside the 50-200 kHz of full resolution.
    ADCSRA = _BV(ADEN) | _BV(ADPS2) | _BV(ADPS1) | _BV(ADPS0);
    DIDR0 = bitOf(kVppSense) | bitOf(kVddSense) | bitOf(kUsbSense);
}

uint16_t BoardAdc::vppMv() {
    return lineMv(read(kVppSense.bit), kVppDividerTop, kVppDividerBottom);
}

uint16_t BoardAdc::vddMv() {
    return lineMv(read(kVddSense.bit), kVddDividerTop, kVddDividerBottom);
}

uint16_t BoardAdc::usbMv() {
    return lineMv(read(kUsbSense.bit), kUsbDividerTop, kUsbDividerBottom);
}

}  // namespace firmware
}  // namespace burnet
