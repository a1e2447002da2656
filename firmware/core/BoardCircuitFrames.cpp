// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/core/BoardCircuitFrames.h"

#include "firmware/core/ProgrammerCore.h"

namespace burnet {
namespace firmware {

bool BoardCircuitFrames::handle(uint8_t letter, const uint8_t* payload, uint8_t length,
                                BoardLine& line) {
    if (letter == kBoardMeasure) {
        if (length != 0) {
            line.refuse(letter);
            return true;
        }
        line.begin(letter);
        measure(line);
        line.end();
        return true;
    }
    if (letter == kBoardLevels) {
        if (length != 1 || payload[0] > kLevelData || core_.inProgrammingMode()) {
            line.refuse(letter);
            return true;
        }
        if (!setLevel(payload[0], line)) {
            return true;
        }
        line.begin(letter);
        line.decimal(payload[0]);
        line.put(' ');
        measure(line);
        line.end();
        return true;
    }
    return false;
}

void BoardCircuitFrames::measure(BoardLine& line) {
    const uint16_t vpp = supplies_.vppMv();
    const uint16_t vdd = supplies_.vddMv();
    describeSupplies(line, vpp, vdd);
}

void BoardCircuitFrames::allOff() {
    pins_.setClock(false);
    pins_.driveData(false);
    pins_.setMclr(Mclr::Gnd);
    pins_.waitMs(1);
    pins_.setVdd(false);
    level_ = kLevelOff;
}

// Only what differs from the level before changes, so that MCLR stays at
// 13 V from one VPP level to the next.
bool BoardCircuitFrames::setLevel(uint8_t level, BoardLine& line) {
    if (level == kLevelOff) {
        allOff();
        return true;
    }
    pins_.setClock(false);
    pins_.driveData(false);
    if (level_ == kLevelOff) {
        pins_.setMclr(Mclr::Gnd);
        pins_.setVdd(true);
        pins_.waitMs(kPowerUpMs);
    }
    if (level == kLevelVdd) {
        if (level_ >= kLevelVpp) {
            pins_.setMclr(Mclr::Gnd);
        }
        level_ = kLevelVdd;
        return true;
    }
    if (level_ < kLevelVpp) {
        level_ = kLevelVdd;
        uint16_t vpp = 0;
        uint16_t vdd = 0;
        if (!awaitSupplies(supplies_, pins_, vpp, vdd)) {
            line.begin(kBoardLevels);
            line.put(kBoardRefused);
            describeRefusal(line, vpp, vdd);
            line.end();
            return false;
        }
        pins_.setMclr(Mclr::Vpp);
        pins_.waitMs(kVppSettleMs);
    }
    if (level == kLevelClock) {
        pins_.setClock(true);
    } else if (level == kLevelData) {
        pins_.driveData(true);
    }
    level_ = level;
    return true;
}

}  // namespace firmware
}  // namespace burnet
