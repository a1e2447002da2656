#pragma once
// The line operations on the printer port's data register. Each one reads the
// register, changes only its own bits and writes the byte back.

#include <cstdint>

#include "platform/PortIo.h"

namespace burnet {

inline constexpr uint8_t kClockBit = 0x01;
inline constexpr uint8_t kDataDriveBit = 0x20;  // clear: data held low
inline constexpr uint8_t kDataLevelBit = 0x08;  // with the drive bit: high

inline void clockHigh(PortIo& port) {
    port.writeData(port.readData() | kClockBit);
}
inline void clockLow(PortIo& port) {
    port.writeData(static_cast<uint8_t>(port.readData() & ~kClockBit));
}
inline void dataHigh(PortIo& port) {
    port.writeData(port.readData() | kDataDriveBit | kDataLevelBit);
}
inline void dataLow(PortIo& port) {
    port.writeData(static_cast<uint8_t>(port.readData() & ~(kDataDriveBit | kDataLevelBit)));
}
// Releases the data line so that the chip may drive it.
inline void dataFloat(PortIo& port) {
    port.writeData(static_cast<uint8_t>((port.readData() | kDataDriveBit) & ~kDataLevelBit));
}

}  // namespace burnet
