// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chips served, in the order of the device list: one row per chip, with
// the rules its configuration word follows.

#include <array>
#include <cstddef>
#include <cstdint>

#include "chip/ChipFacts.h"

namespace burnet {

// How a chip holds its configuration word (0x2007). Bits 0-1 are the
// oscillator and bit 2 WDTE (1 = on) on every chip.
struct ConfigWordLayout {
    bool pwrteOnWhenSet;    // bit 3: 1 = power-up timer on (else 0 = on)
    uint8_t cpLowBits;      // the code-protection bits of the low byte, 0 = protected
    bool cpFieldWholeWord;  // bits 4-13 are one field that follows bit 4 (else bits 5-13 held at 1)
};

// Which configuration words a Write programs and verifies.
enum class ConfigStage {
    SixteenWords,     // 0x2000-0x200F, whatever the chip implements
    IdsAndConfigWord  // 0x2000-0x2003 and 0x2007; the device ID at 0x2006 is read, not written
};

// How the chip's Begin Erase/Programming cycle (command 8) behaves, for the
// writes that go at the chip's own pace rather than by the fixed waits. The
// figures are the chip's facts (ChipFacts.h), where their sources are named.
struct ProgrammingCycle {
    uint32_t cycleMs;  // the longest one erase/write cycle of a word or cell may take
    uint32_t eraseMs;  // the time each step of an erase takes
    bool erasesFirst;  // the cycle erases the location before it writes it
};

struct DeviceEntry {
    char name[20];
    uint32_t start;
    uint32_t codeWords;
    uint32_t dataBytes;
    uint32_t flash;
    ConfigWordLayout config;
    uint16_t deviceId;  // bits 5-13 of the word at 0x2006; 0: the chip has no device ID
    ConfigStage configStage;
    ProgrammingCycle cycle;
    const ChipFacts* facts;  // waits, erase sequences, device ID and voltages, with their sources
};

// The configuration-word bits that hold code protection: bit 4 on the 16C84,
// bits 4-13 on the F parts; a clear one protects.
uint16_t codeProtectionBits(const ConfigWordLayout& layout);

inline constexpr uint32_t kDeviceIdAddress = 0x2006;
inline constexpr uint16_t kDeviceIdMask = 0x3FE0;  // bits 0-4 are the silicon revision

inline constexpr int kHighestDeviceIndex = 3;
inline constexpr int kDeviceCount = kHighestDeviceIndex + 1;

using DeviceTable = std::array<DeviceEntry, kDeviceCount>;

// Fills the rows: "PIC 16C84", "PIC 16F84", "PIC 16F83", "PIC 16F84A".
DeviceTable makeDeviceTable();

// The row for a device-list selection; an index outside the table (no
// selection) gives row 0.
const DeviceEntry& deviceRow(const DeviceTable& table, int index);

// The configuration-word rules of a device index. An index outside the table
// (no selection) follows the flash parts' rules: only the 16C84's row has the
// other polarity.
const ConfigWordLayout& configWordLayout(int index);

}  // namespace burnet
