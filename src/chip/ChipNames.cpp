// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ChipNames.h"

#include <cctype>
#include <vector>

namespace burnet {

namespace {

std::string joined(const std::vector<std::string>& names, const std::string& between,
                   const std::string& last) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? last : between;
        }
        text += names[i];
    }
    return text;
}

std::string nameIn(const DeviceEntry& row, ChipNameForm form) {
    return form == ChipNameForm::Short ? chipShortName(row) : chipPartName(row);
}

}  // namespace

const DeviceTable& servedDevices() {
    return builtInDevices();
}

std::string chipShortName(const DeviceEntry& row) {
    const std::string name = row.name;
    const size_t space = name.find(' ');
    return space == std::string::npos ? name : name.substr(space + 1);
}

std::string chipPartName(const DeviceEntry& row) {
    std::string name = row.name;
    const size_t space = name.find(' ');
    if (space != std::string::npos) {
        name.erase(space, 1);
    }
    return name;
}

std::string chipList(const DeviceTable& table, ChipNameForm form, const std::string& last,
                     const std::string& between) {
    std::vector<std::string> names;
    for (const DeviceEntry& row : table) {
        names.push_back(nameIn(row, form));
    }
    return joined(names, between, last);
}

std::string chipsWithoutDeviceId(const DeviceTable& table, const std::string& last) {
    std::vector<std::string> names;
    for (const DeviceEntry& row : table) {
        if (row.caps.deviceId == 0) {
            names.push_back(chipPartName(row));
        }
    }
    return joined(names, ", ", last);
}

int deviceIndexOfShortName(const DeviceTable& table, const std::string& name) {
    std::string upper = name;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (size_t i = 0; i < table.size(); ++i) {
        if (chipShortName(table[i]) == upper) {
            return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < table.size(); ++i) {
        for (std::string alias : table[i].aliases) {
            for (char& c : alias) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            if (alias == upper) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

}  // namespace burnet
