#pragma once
// The three chips served, in the order of the device list.

#include <array>
#include <cstddef>
#include <cstdint>

namespace burnet {

struct DeviceEntry {
    char name[20];
    uint32_t start;
    uint32_t codeWords;
    uint32_t dataBytes;
    uint32_t flash;
};

inline constexpr int kHighestDeviceIndex = 2;
inline constexpr int kDeviceCount = kHighestDeviceIndex + 1;

using DeviceTable = std::array<DeviceEntry, kDeviceCount>;

// Fills the rows: "PIC 16C84", "PIC 16F84", "PIC 16F83".
DeviceTable makeDeviceTable();

// The row for a device-list selection; an index outside the table (no
// selection) gives row 0.
const DeviceEntry& deviceRow(const DeviceTable& table, int index);

}  // namespace burnet
