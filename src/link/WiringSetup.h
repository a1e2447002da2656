// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The adapter's wiring: which data-register bytes put MCLR on Vcc, GND and
// Vpp, and on which status input the data line comes back. Its five bytes in
// this order are also the layout of the wiring file.

#include <cstdint>

namespace burnet {

struct WiringSetup {
    uint8_t mclrVcc = 0x00;
    uint8_t mclrGnd = 0x04;
    uint8_t mclrVpp = 0x06;
    uint8_t dataInMask = 0x20;    // PaperOut, pin 12
    uint8_t dataInInvert = 0xFF;  // non-zero: the input reads 1 when the line is low
};

// The data line's level as one status-register read shows it.
inline bool decodeDataBit(const WiringSetup& wiring, uint8_t status) {
    const bool bit = (status & wiring.dataInMask) != 0;
    return wiring.dataInInvert != 0 ? !bit : bit;
}

}  // namespace burnet
