// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/core/SupplyWatch.h"

#include "firmware/core/ProgrammerCore.h"

namespace burnet {
namespace firmware {

namespace {

// Volts with the given number of decimals. Rounded away from the range a
// refused value missed, so that it never reads as inside it.
void volts(BoardLine& line, uint16_t mv, uint8_t decimals, bool roundUp) {
    const uint16_t step = decimals == 1 ? 100 : 10;
    uint32_t units = mv / step;
    if (roundUp && mv % step != 0) {
        ++units;
    }
    const uint16_t perVolt = decimals == 1 ? 10 : 100;
    line.decimal(units / perVolt);
    line.put('.');
    const uint16_t fraction = static_cast<uint16_t>(units % perVolt);
    if (decimals == 2 && fraction < 10) {
        line.put('0');
    }
    line.decimal(fraction);
    line.text(" V");
}

}  // namespace

bool vppFits(uint16_t mv) {
    return mv >= kVppMinMv && mv <= kVppMaxMv;
}

bool vddFits(uint16_t mv) {
    return mv >= kVddMinMv;
}

bool awaitSupplies(SupplyMonitor& monitor, ProgrammerPins& pins, uint16_t& vppMv, uint16_t& vddMv,
                   bool withVdd) {
    for (uint16_t waited = 0;; waited = static_cast<uint16_t>(waited + kSupplyStepMs)) {
        vppMv = monitor.vppMv();
        vddMv = monitor.vddMv();
        if (vppFits(vppMv) && (!withVdd || vddFits(vddMv))) {
            return true;
        }
        if (waited >= kSupplyWaitMs) {
            return false;
        }
        pins.waitMs(kSupplyStepMs);
    }
}

bool suppliesReady(SupplyMonitor& monitor, ProgrammerPins& pins, ReplySink& sink, bool withVdd) {
    uint16_t vpp = 0;
    uint16_t vdd = 0;
    if (awaitSupplies(monitor, pins, vpp, vdd, withVdd)) {
        return true;
    }
    BoardLine line(sink);
    line.begin(kBoardFault);
    describeRefusal(line, vpp, vdd);
    line.end();
    return false;
}

void describeSupplies(BoardLine& line, uint16_t vppMv, uint16_t vddMv) {
    line.text("VPP ");
    volts(line, vppMv, 2, false);
    line.text(", VDD ");
    volts(line, vddMv, 2, false);
}

void describeRefusal(BoardLine& line, uint16_t vppMv, uint16_t vddMv) {
    line.text("the programmer board measures ");
    if (!vppFits(vppMv)) {
        line.text("VPP ");
        volts(line, vppMv, 1, vppMv > kVppMaxMv);
        line.text(" (12.5-13.5 V needed)");
    } else {
        line.text("VDD ");
        volts(line, vddMv, 1, false);
        line.text(" (4.5 V or more needed)");
    }
}

}  // namespace firmware
}  // namespace burnet
