#include "chip/DeviceTable.h"

namespace burnet {

DeviceTable makeDeviceTable() {
    return DeviceTable{{
        {"PIC 16C84", 0, 1024, 64, 0},
        {"PIC 16F84", 0, 1024, 64, 1},
        {"PIC 16F83", 0, 512, 64, 1},
    }};
}

const DeviceEntry& deviceRow(const DeviceTable& table, int index) {
    if (index < 0 || index > kHighestDeviceIndex) {
        return table[0];
    }
    return table[static_cast<size_t>(index)];
}

}  // namespace burnet
