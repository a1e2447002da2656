#include "chip/DeviceTable.h"

namespace burnet {

namespace {

// The 16C84: PWRTE 1 = on, one protection bit (4), bits 5-13 read as 1.
constexpr ConfigWordLayout kC84Config{true, 0x10, false};
// The F parts: PWRTE 0 = on, bits 4-13 one protection field.
constexpr ConfigWordLayout kFlashConfig{false, 0xF0, true};

}  // namespace

DeviceTable makeDeviceTable() {
    return DeviceTable{{
        {"PIC 16C84", 0, 1024, 64, 0, kC84Config},
        {"PIC 16F84", 0, 1024, 64, 1, kFlashConfig},
        {"PIC 16F83", 0, 512, 64, 1, kFlashConfig},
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
