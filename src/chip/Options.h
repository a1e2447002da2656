// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's settings that survive a restart; its seven bytes in this order
// are the layout of the options file.

#include <cstdint>

namespace burnet {

struct Options {
    uint8_t autoChipErase = 1;
    uint8_t reservedFlag = 1;
    uint8_t confirmWriting = 1;
    uint8_t portIndex = 1;  // LPT2, 0x278
    uint8_t codeSelected = 1;
    uint8_t dataSelected = 1;
    uint8_t deviceIndex = 0;
};

static_assert(sizeof(Options) == 7);

}  // namespace burnet
