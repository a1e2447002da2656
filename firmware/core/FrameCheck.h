// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check that every board frame and board line carries: CRC-16/CCITT
// (polynomial 0x1021, first value 0xFFFF, most significant bit first, no
// final inversion) over the frame's characters, from its lead byte '#' to
// the last digit before the check. The board and the host both compute it
// with this one header.

#include <stdint.h>

namespace burnet {
namespace firmware {

const uint16_t kFrameCheckStart = 0xFFFF;

inline uint16_t frameCheckStep(uint16_t check, uint8_t byte) {
    check = static_cast<uint16_t>(check ^ (static_cast<uint16_t>(byte) << 8));
    for (uint8_t bit = 0; bit < 8; ++bit) {
        check = static_cast<uint16_t>((check & 0x8000) ? (check << 1) ^ 0x1021 : check << 1);
    }
    return check;
}

inline uint16_t frameCheck(const uint8_t* bytes, uint16_t count) {
    uint16_t check = kFrameCheckStart;
    for (uint16_t i = 0; i < count; ++i) {
        check = frameCheckStep(check, bytes[i]);
    }
    return check;
}

}  // namespace firmware
}  // namespace burnet
