// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortMapping.h"

#include <cstdio>

namespace burnet {

namespace {

std::string variableWithHex(uint32_t base, const char* format) {
    char hex[16];
    std::snprintf(hex, sizeof hex, format, static_cast<unsigned>(base));
    return std::string("BURNET_LPT_") + hex;
}

}  // namespace

std::string lptMappingVariable(uint32_t base) {
    return variableWithHex(base, "%X");
}

std::string lptMappingVariableLowerCase(uint32_t base) {
    return variableWithHex(base, "%x");
}

PortMappingKind classifyPortMapping(const std::string& value) {
    if (value.empty()) {
        return PortMappingKind::None;
    }
    if (value == "direct") {
        return PortMappingKind::Direct;
    }
    if (value == "sim" || value.starts_with("sim:") || value.starts_with("sim,")) {
        return PortMappingKind::Sim;
    }
    return PortMappingKind::Device;
}

}  // namespace burnet
