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
    if (letter == kBoardAbilities) {
        if (length != 0) {
            line.refuse(letter);
            return true;
        }
        line.begin(letter);
        line.text("13V 11V 9V LVP");
        line.end();
        return true;
    }
    if (letter == kBoardLevels) {
        // A chip that takes 9 V at most may be in the socket: no 13 V or 11 V level.
        const bool aboveCeiling =
            length == 1 &&
            ((payload[0] >= kLevelVpp && payload[0] <= kLevelData) || payload[0] == kLevel11V);
        if (length != 1 || payload[0] > kLevel11V || core_.inProgrammingMode() ||
            (aboveCeiling && core_.vppCeilingAt9V())) {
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
    describeUsb(line, supplies_.usbMv());
}

void BoardCircuitFrames::allOff() {
    pins_.setClock(false);
    pins_.driveData(false);
    pins_.setMclr(Mclr::Gnd);
    pins_.waitMs(1);
    pins_.setPgm(PgmPin::None);
    pins_.setVdd(false);
    pins_.setVppMode(VppMode::Volts13);
    level_ = kLevelOff;
}

// Only what differs from the level before changes, so that MCLR stays at
// 13 V from one VPP level to the next.
bool BoardCircuitFrames::setLevel(uint8_t level, BoardLine& line) {
    if (level == kLevelOff) {
        allOff();
        return true;
    }
    if (level >= kLevelPgmRb4 || level_ >= kLevelPgmRb4) {
        allOff();
        if (level >= kLevelPgmRb4) {
            return setSecondBoardLevel(level, line);
        }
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
        if (!refuseUnlessVppFits(kVpp13V, line)) {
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

// "#L?" and the fault text when the supplies do not fit the window.
bool BoardCircuitFrames::refuseUnlessVppFits(const VppWindow& window, BoardLine& line) {
    uint16_t vpp = 0;
    uint16_t vdd = 0;
    if (awaitSupplies(supplies_, pins_, vpp, vdd, true, window)) {
        return true;
    }
    line.begin(kBoardLevels);
    line.put(kBoardRefused);
    describeRefusal(line, vpp, vdd, window);
    line.end();
    return false;
}

// The levels of the PGM lines, the low-voltage entry, 9 V and 11 V, from
// everything off, as the entries they stand for start. MCLR goes to VPP
// only at 9 V and 11 V.
bool BoardCircuitFrames::setSecondBoardLevel(uint8_t level, BoardLine& line) {
    const VppMode mode = level == kLevel9V    ? VppMode::Volts9
                         : level == kLevel11V ? VppMode::Volts11
                                              : VppMode::LowVoltage;
    pins_.setVppMode(mode);
    pins_.setVdd(true);
    pins_.waitMs(kPowerUpMs);
    level_ = kLevelVdd;
    if (mode != VppMode::LowVoltage) {
        if (!refuseUnlessVppFits(vppWindowOf(mode), line)) {
            return false;
        }
        pins_.setMclr(Mclr::Vpp);
        pins_.waitMs(kVppSettleMs);
    } else {
        pins_.setPgm(level == kLevelPgmRb3 ? PgmPin::Rb3 : PgmPin::Rb4);
        if (level == kLevelLowVoltage) {
            pins_.waitUs(kPgmToMclrUs);
            pins_.setMclr(Mclr::Vdd);
        }
    }
    level_ = level;
    return true;
}

}  // namespace firmware
}  // namespace burnet
