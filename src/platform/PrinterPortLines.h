// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the programming adapter's lines sit on the printer port's data
// register. Clock and data have fixed bits; the MCLR bits are whatever the
// adapter's wiring patterns use, and the data input is the status bit its
// wiring names. The line driver encodes with these and the emulated adapter
// decodes with them.

#include <cstdint>

#include "platform/LinePins.h"

namespace burnet {

inline constexpr uint8_t kClockBit = 0x01;
inline constexpr uint8_t kDataDriveBit = 0x20;  // clear: data held low
inline constexpr uint8_t kDataLevelBit = 0x08;  // with the drive bit: high

// The byte with the clock bit changed and every other bit kept.
inline uint8_t withClock(uint8_t byte, bool high) {
    return high ? static_cast<uint8_t>(byte | kClockBit) : static_cast<uint8_t>(byte & ~kClockBit);
}

// The byte with the two data bits changed and every other bit kept.
inline uint8_t withData(uint8_t byte, DataDrive data) {
    switch (data) {
        case DataDrive::High: return byte | kDataDriveBit | kDataLevelBit;
        case DataDrive::Released:
            return static_cast<uint8_t>((byte | kDataDriveBit) & ~kDataLevelBit);
        case DataDrive::Low: break;
    }
    return static_cast<uint8_t>(byte & ~(kDataDriveBit | kDataLevelBit));
}

inline bool clockOf(uint8_t byte) {
    return (byte & kClockBit) != 0;
}

inline DataDrive dataOf(uint8_t byte) {
    if ((byte & kDataDriveBit) == 0) {
        return DataDrive::Low;
    }
    return (byte & kDataLevelBit) != 0 ? DataDrive::High : DataDrive::Released;
}

}  // namespace burnet
