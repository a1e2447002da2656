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

bool vppFits(uint16_t mv, const VppWindow& window) {
    return mv >= window.minMv && mv <= window.maxMv;
}

const VppWindow& vppWindowOf(VppMode mode) {
    switch (mode) {
        case VppMode::Volts9: return kVpp9V;
        case VppMode::LowVoltage:
        case VppMode::Key: return kNoVpp;
        case VppMode::Volts11: return kVpp11V;
        case VppMode::Volts13: break;
    }
    return kVpp13V;
}

bool vddFits(uint16_t mv) {
    return mv >= kVddMinMv;
}

bool awaitSupplies(SupplyMonitor& monitor, ProgrammerPins& pins, uint16_t& vppMv, uint16_t& vddMv,
                   bool withVdd, const VppWindow& window) {
    for (uint16_t waited = 0;; waited = static_cast<uint16_t>(waited + kSupplyStepMs)) {
        vppMv = monitor.vppMv();
        vddMv = monitor.vddMv();
        if (vppFits(vppMv, window) && (!withVdd || vddFits(vddMv))) {
            return true;
        }
        if (waited >= kSupplyWaitMs) {
            return false;
        }
        pins.waitMs(kSupplyStepMs);
    }
}

bool suppliesReady(SupplyMonitor& monitor, ProgrammerPins& pins, ReplySink& sink, bool withVdd,
                   const VppWindow& window) {
    uint16_t vpp = 0;
    uint16_t vdd = 0;
    if (awaitSupplies(monitor, pins, vpp, vdd, withVdd, window)) {
        return true;
    }
    BoardLine line(sink);
    line.begin(kBoardFault);
    describeRefusal(line, vpp, vdd, window);
    line.end();
    return false;
}

bool usbReady(SupplyMonitor& monitor, ReplySink& sink) {
    const uint16_t usb = monitor.usbMv();
    if (usb >= kUsbMinMv) {
        return true;
    }
    BoardLine line(sink);
    line.begin(kBoardFault);
    line.text("the programmer board measures ");
    volts(line, usb, 2, false);
    line.text(
        " on the Nano's 5V pin, below what a USB port of 4.75 V gives: plug it into a "
        "powered hub or another USB port");
    line.end();
    return false;
}

void describeUsb(BoardLine& line, uint16_t usbMv) {
    line.text(", USB ");
    volts(line, usbMv, 2, false);
}

void describeSupplies(BoardLine& line, uint16_t vppMv, uint16_t vddMv) {
    line.text("VPP ");
    volts(line, vppMv, 2, false);
    line.text(", VDD ");
    volts(line, vddMv, 2, false);
}

void describeRefusal(BoardLine& line, uint16_t vppMv, uint16_t vddMv, const VppWindow& window) {
    line.text("the programmer board measures ");
    if (!vppFits(vppMv, window)) {
        line.text("VPP ");
        volts(line, vppMv, 1, vppMv > window.maxMv);
        line.text(" (");
        if (window.minMv == 0) {
            volts(line, window.maxMv, 1, false);
            line.text(" or less needed in low-voltage mode)");
        } else {
            // The window's ends rounded inwards: what is needed, never more.
            const uint16_t tenths = static_cast<uint16_t>((window.minMv + 99) / 100);
            line.decimal(tenths / 10);
            line.put('.');
            line.decimal(tenths % 10);
            line.put('-');
            volts(line, window.maxMv, 1, false);
            line.text(" needed)");
        }
    } else {
        line.text("VDD ");
        volts(line, vddMv, 1, false);
        line.text(" (4.5 V or more needed)");
    }
}

}  // namespace firmware
}  // namespace burnet
