// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/PrinterPortPins.h"

#include "platform/PrinterPortLines.h"

namespace burnet {

uint8_t mclrPattern(const WiringSetup& wiring, MclrDrive level) {
    switch (level) {
        case MclrDrive::Gnd: return wiring.mclrGnd;
        case MclrDrive::Vpp: return wiring.mclrVpp;
        case MclrDrive::Vcc: break;
    }
    return wiring.mclrVcc;
}

void PrinterPortPins::set(const PinLevels& levels) {
    if (!levels.mclr && !levels.clock && !levels.data) {
        return;  // the adapter has no supply line of its own
    }
    uint8_t byte = levels.mclr ? mclrPattern(wiring_, *levels.mclr) : port_.readData();
    if (levels.clock) {
        byte = withClock(byte, *levels.clock);
    }
    if (levels.data) {
        byte = withData(byte, *levels.data);
    }
    port_.writeData(byte);
}

}  // namespace burnet
