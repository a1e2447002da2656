// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialDeviceMapping.h"

#include <cstdlib>

namespace burnet {

namespace {

// The n of "COMn" (1 to 99), 0 for any other name.
int comNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 5 || name.compare(0, 3, "COM") != 0) {
        return 0;
    }
    int number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return 0;
        }
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

}  // namespace

std::string serialMappingVariable(const std::string& name) {
    return comNumber(name) > 0 ? "BURNET_" + name : std::string();
}

std::string serialMapping(const std::string& name) {
    const std::string variable = serialMappingVariable(name);
    if (variable.empty()) {
        return {};
    }
    const char* value = std::getenv(variable.c_str());
    return value ? std::string(value) : std::string();
}

std::string serialDevicePath(const std::string& name, const std::string& mapping) {
    if (!mapping.empty()) {
        return mapping;
    }
    const int number = comNumber(name);
    return number > 0 ? "/dev/ttyS" + std::to_string(number - 1) : std::string();
}

bool isSimSerialMapping(const std::string& mapping) {
    return mapping == "sim" || mapping.starts_with("sim:") || mapping.starts_with("sim,");
}

}  // namespace burnet
