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

// Command 8 is an erase/write cycle on all four chips: the chip's own timer
// erases the addressed word or cell before it writes it, so a word is
// programmed again without a bulk erase (DS30262, DS30189). The waits are the
// chips' facts.
constexpr ProgrammingCycle cycleOf(const ChipFacts& facts) {
    return ProgrammingCycle{facts.wordCycle.ms, facts.eraseCycle.ms, true};
}

}  // namespace

// Program words and data cells: Microchip's device file (program_mem 0x400,
// 0x200 on the 16F83; ee_mem 0x40), as DS30262 and DS30189 give them.
DeviceTable makeDeviceTable() {
    return DeviceTable{{
        {"PIC 16C84", 0, 1024, 64, 0, kC84Config, kC84Facts.deviceId, ConfigStage::SixteenWords,
         cycleOf(kC84Facts), &kC84Facts},
        {"PIC 16F84", 0, 1024, 64, 1, kFlashConfig, kF84Facts.deviceId, ConfigStage::SixteenWords,
         cycleOf(kF84Facts), &kF84Facts},
        {"PIC 16F83", 0, 512, 64, 1, kFlashConfig, kF83Facts.deviceId, ConfigStage::SixteenWords,
         cycleOf(kF83Facts), &kF83Facts},
        {"PIC 16F84A", 0, 1024, 64, 1, kF84aConfig, kF84aFacts.deviceId,
         ConfigStage::IdsAndConfigWord, cycleOf(kF84aFacts), &kF84aFacts},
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
