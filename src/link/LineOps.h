// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line operations on the printer port's data register. Each one reads the
// register, changes only its own bits and writes the byte back.

#include <cstdint>

#include "platform/PortIo.h"
#include "platform/PrinterPortLines.h"

namespace burnet {

inline void clockHigh(PortIo& port) {
    port.writeData(withClock(port.readData(), true));
}
inline void clockLow(PortIo& port) {
    port.writeData(withClock(port.readData(), false));
}
inline void dataHigh(PortIo& port) {
    port.writeData(withData(port.readData(), DataDrive::High));
}
inline void dataLow(PortIo& port) {
    port.writeData(withData(port.readData(), DataDrive::Low));
}
// Releases the data line so that the chip may drive it.
inline void dataFloat(PortIo& port) {
    port.writeData(withData(port.readData(), DataDrive::Released));
}

}  // namespace burnet
