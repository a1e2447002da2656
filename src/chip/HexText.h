// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A word or address as the chip work's messages write it: "0x3FFF".

#include <cstdint>
#include <cstdio>
#include <string>

namespace burnet {

inline std::string hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace burnet
