// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the board must do to the chip in its socket, measured on the
// waveforms of a run, each against its limit:
// - MCLR rises from below VIL to 12.5-13.5 V while RB6 and RB7 are low, and
//   never passes 13.5 V;
// - no shoot-through: the pull-down stage never carries the high side's
//   current (charge through both stages at once, per event);
// - no current spike beyond the rating: the 13 V switch's current (13.5 V
//   through R13 and R11 together makes 23.7 mA; 26 mA leaves 10 % for the
//   parts' tolerance) and USB's 500 mA;
// - VDD at the socket 4.5 V or more while programming, and no pin above
//   VDD + 0.3 V (no chip powered through its clamp diodes);
// - the chip's set-up and hold times (100 ns) around each falling clock
//   edge that takes a bit, at the socket.

#include <string>
#include <vector>

#include "board/CircuitRun.h"

namespace burnet::board {

struct Limits {
    static constexpr double kVppMin = 12.5;
    static constexpr double kVppMax = 13.5;
    static constexpr double kVddMin = 4.5;
    static constexpr double kAboveVdd = 0.3;
    static constexpr double kOverlapChargeC = 0.5e-9;  // 0.5 mA for 1 us
    static constexpr double kVppSwitchA = 26e-3;
    static constexpr double kUsbA = 0.5;
    static constexpr double kSetupS = 100e-9;
    static constexpr double kHoldS = 100e-9;
};

struct CircuitMargins {
    double mclrMax = 0;        // over the whole run
    double mclrProgMin = 1e9;  // while in programming mode
    double mclrProgMax = 0;
    double linesAtMclrRise = 0;  // the higher of RB6 and RB7 while MCLR rises
    double vilAtMclrRise = 0;    // 0.2 VDD then
    double vddProgMin = 1e9;
    double aboveVddMax = -1e9;  // the highest pin over VDD
    const char* aboveVddPin = "";
    double aboveVddAt = 0;
    double overlapChargeMax = 0;  // C
    double highSideLetGoMax = 0;  // s, from the firmware turning it off
    double vppSwitchMax = 0;      // A
    double usbMax = 0;            // A
    double setupMin = 1e9;        // s
    double holdMin = 1e9;
    int bitsChecked = 0;
    bool mclrRose = false;
};

CircuitMargins measureMargins(const Waveforms& w);
// Each limit the margins miss, in words; empty when the board is safe.
std::vector<std::string> failures(const CircuitMargins& m);
std::string describe(const CircuitMargins& m);

}  // namespace burnet::board
