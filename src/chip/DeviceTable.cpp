#include "chip/DeviceTable.h"

namespace burnet {

namespace {

// The 16C84: PWRTE 1 = on, one protection bit (4), bits 5-13 read as 1.
constexpr ConfigWordLayout kC84Config{true, 0x10, false};
// The F parts: PWRTE 0 = on, bits 4-13 one protection field.
constexpr ConfigWordLayout kFlashConfig{false, 0xF0, true};

// Command 8 is an erase/write cycle on all three chips: in Microchip's
// PIC16F8X programming document (DS30262) the chip's own timer erases the
// addressed word or cell before it writes it, so a word is programmed again
// without a bulk erase. A cycle takes 10 ms at most, the erase/write cycle
// time of program and data memory (PIC16F8X data sheet, DS30430); the erase
// of a protected chip waits 10 ms as well (DS30262).
constexpr ProgrammingCycle kF8xCycle{10, 10, true};

}  // namespace

DeviceTable makeDeviceTable() {
    return DeviceTable{{
        {"PIC 16C84", 0, 1024, 64, 0, kC84Config, kF8xCycle},
        {"PIC 16F84", 0, 1024, 64, 1, kFlashConfig, kF8xCycle},
        {"PIC 16F83", 0, 512, 64, 1, kFlashConfig, kF8xCycle},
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
