// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/DeviceTable.h"

namespace burnet {

namespace {

// The 16C84: PWRTE 1 = on, one protection bit (4), bits 5-13 read as 1.
constexpr ConfigWordLayout kC84Config{true, 0x10, false};
// The F parts: PWRTE 0 = on, bits 4-13 one protection field.
constexpr ConfigWordLayout kFlashConfig{false, 0xF0, true};
// The 16F84A's data sheet gives its word the same bits as the 16F84's: FOSC
// 0-1, WDTE 2 (1 = on), PWRTE 3 (0 = on), CP 4-13 (all 0 = protected).
constexpr ConfigWordLayout kF84aConfig = kFlashConfig;

// Command 8 is an erase/write cycle on all three chips: in Microchip's
// PIC16F8X programming document (DS30262) the chip's own timer erases the
// addressed word or cell before it writes it, so a word is programmed again
// without a bulk erase. A cycle takes 10 ms at most, the erase/write cycle
// time of program and data memory (PIC16F8X data sheet, DS30430); the erase
// of a protected chip waits 10 ms as well (DS30262).
constexpr ProgrammingCycle kF8xCycle{10, 10, true};
// The 16F84A's Begin Erase/Programming Cycle (command 8) erases before it
// writes as well (Microchip's PIC16F84A programming document, DS41173; its
// command 24 writes without the erase and is not used here). A word or cell
// takes 8 ms at most, the longest erase/write cycle of program and data
// memory in its data sheet (DS35007); the erase of a protected chip is given
// 10 ms (DS41173).
constexpr ProgrammingCycle kF84aCycle{8, 10, true};

}  // namespace

DeviceTable makeDeviceTable() {
    return DeviceTable{{
        {"PIC 16C84", 0, 1024, 64, 0, kC84Config, 0, ConfigStage::SixteenWords, kF8xCycle},
        {"PIC 16F84", 0, 1024, 64, 1, kFlashConfig, 0, ConfigStage::SixteenWords, kF8xCycle},
        {"PIC 16F83", 0, 512, 64, 1, kFlashConfig, 0, ConfigStage::SixteenWords, kF8xCycle},
        {"PIC 16F84A", 0, 1024, 64, 1, kF84aConfig, 0x0560, ConfigStage::IdsAndConfigWord,
         kF84aCycle},
    }};
}

uint16_t codeProtectionBits(const ConfigWordLayout& layout) {
    return static_cast<uint16_t>(layout.cpLowBits | (layout.cpFieldWholeWord ? 0x3F00 : 0));
}

const DeviceEntry& deviceRow(const DeviceTable& table, int index) {
    if (index < 0 || index > kHighestDeviceIndex) {
        return table[0];
    }
    return table[static_cast<size_t>(index)];
}

const ConfigWordLayout& configWordLayout(int index) {
    static const DeviceTable table = makeDeviceTable();
    if (index < 0 || index > kHighestDeviceIndex) {
        return kFlashConfig;
    }
    return table[static_cast<size_t>(index)].config;
}

}  // namespace burnet
