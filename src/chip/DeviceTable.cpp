// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/DeviceTable.h"

#include <cctype>
#include <string>

namespace burnet {

DeviceTable makeDeviceTable() {
    DeviceTable table{};
    size_t at = 0;
    for (const ProfileFamily& family : kProfileFamilies) {
        family.fill(table.data() + at);
        at += static_cast<size_t>(family.rows);
    }
    return table;
}

const DeviceTable& builtInDevices() {
    static const DeviceTable table = makeDeviceTable();
    return table;
}

const DeviceEntry& deviceRow(const DeviceTable& table, int index) {
    if (index < 0 || index > kHighestDeviceIndex) {
        return table[0];
    }
    return table[static_cast<size_t>(index)];
}

const ConfigWordFields& configWordFields(int index) {
    if (index < 0 || index > kHighestDeviceIndex) {
        return builtInDevices()[1].config;
    }
    return builtInDevices()[static_cast<size_t>(index)].config;
}

const ImageLayout& imageLayout(int index) {
    return deviceRow(builtInDevices(), index).layout;
}

int deviceIndexByShortName(const char* text) {
    std::string wanted = text;
    for (char& c : wanted) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (int i = 0; i <= kHighestDeviceIndex; ++i) {
        if (wanted == builtInDevices()[static_cast<size_t>(i)].shortName) {
            return i;
        }
    }
    return -1;
}

std::string deviceShortNames(const char* separator) {
    std::string text;
    for (int i = 0; i <= kHighestDeviceIndex; ++i) {
        text += std::string(i > 0 ? separator : "") +
                builtInDevices()[static_cast<size_t>(i)].shortName;
    }
    return text;
}

namespace {

bool lowestBitClear(uint16_t bits, uint16_t word) {
    return (word & bits & (~bits + 1)) == 0;
}

}  // namespace

bool codeMemoryProtected(const DeviceEntry& row, uint16_t configWord) {
    return lowestBitClear(row.caps.codeProtection, configWord);
}

bool dataMemoryProtected(const DeviceEntry& row, uint16_t configWord) {
    const uint16_t bits =
        row.caps.dataProtection != 0 ? row.caps.dataProtection : row.caps.codeProtection;
    return lowestBitClear(bits, configWord);
}

const char* deviceShortNameList() {
    static const std::string list = [] {
        std::string text;
        for (int i = 0; i <= kHighestDeviceIndex; ++i) {
            if (i > 0) {
                text += i == kHighestDeviceIndex ? " or " : ", ";
            }
            text += builtInDevices()[static_cast<size_t>(i)].shortName;
        }
        return text;
    }();
    return list.c_str();
}

}  // namespace burnet
