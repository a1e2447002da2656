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

}  // namespace

DeviceTable makeDeviceTable() {
    return DeviceTable{{
        {"PIC 16C84", 0, 1024, 64, 0, kC84Config, 0, ConfigStage::SixteenWords},
        {"PIC 16F84", 0, 1024, 64, 1, kFlashConfig, 0, ConfigStage::SixteenWords},
        {"PIC 16F83", 0, 512, 64, 1, kFlashConfig, 0, ConfigStage::SixteenWords},
        {"PIC 16F84A", 0, 1024, 64, 1, kF84aConfig, 0x0560, ConfigStage::IdsAndConfigWord},
    }};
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
