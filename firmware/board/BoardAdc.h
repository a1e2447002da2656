// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's ADC on its three dividers (A0: VPP, A1: the socket's VDD,
// A2: the Nano's 5V from USB),
// against the 2.495 V reference on AREF.

#include "firmware/core/SupplyWatch.h"

namespace burnet {
namespace firmware {

class BoardAdc final : public SupplyMonitor {
public:
    // The ADC on, with AREF as its reference (never AVCC or the internal
    // one, which would be shorted to the reference on the pin).
    void init();
    uint16_t vppMv() override;
    uint16_t vddMv() override;
    uint16_t usbMv() override;
};

}  // namespace firmware
}  // namespace burnet
