// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board in its programming state over the USB supply's range and the
// parts' tolerances: VBUS through the Nano's fuse and Schottky, the chip as
// a load at its programming maxima, and every part at the end of its
// tolerance that lowers (or raises) MCLR and VDD. Each point runs in an
// ngspice of its own; the points run two at a time.

#include <string>
#include <vector>

namespace burnet::board {

enum class Corner { Low, High };
// The low-voltage entry: the pump runs for VDD (the clamp at 9 V), MCLR
// released to VDD, every PGM line driven high. The 11 V mode is the clamp
// with A3 released, as in reset.
enum class VppMode { V13, V9, Lvp, V11 };

struct SweepPoint {
    double usbVolts = 4.75;
    Corner corner = Corner::Low;
    VppMode mode = VppMode::V13;
};

struct SweepResult {
    SweepPoint point;
    bool ran = false;
    std::string error;
    // While the chip programs.
    double mclrMin = 0, mclrMax = 0;
    double vddMin = 0, vddMax = 0;
    double vppMin = 0, vppMax = 0;
    double pgmMin = 0;            // the lowest of the three PGM lines
    double clampHeadroomMin = 0;  // A: U1's cathode current beyond its own minimum
    double clampMax = 0;          // A: the most U1 carries
    double usbCurrent = 0;        // A, averaged
    double usbPeak = 0;           // A, the most at any time (the pump's start)
    double fiveVolt = 0;          // the Nano's 5V pin
    int a0 = 0, a1 = 0, a2 = 0;   // the ADC's readings (0-1023)
    // From the pump's start (with VDD switched on at once): until VDD
    // reaches 4.5 V and VPP its window's floor (NaN when it never does).
    double vddRiseS = 0, vppRiseS = 0;
    // Before anything is on.
    double vppIdle = 0;
    double releasedMax = 0;  // the highest socket or header line, every pin an input
    double fiveVoltIdle = 0;
    int a2Idle = 0;
};

// The chip's programming maxima (DS30262 IDDP 50 mA for the 16F84 family;
// 10 mA for the enhanced mid-range's IDDP; in the 11 V mode, for whose chips
// DS41204 and DS41287 give no figure, the 13 V mode's 50 mA; 1 mA on MCLR
// for the chips whose
// documents give none, the enhanced mid-range's IPPPGM).
double chipSupplyAmps(VppMode mode);
inline constexpr double kChipMclrAmps = 1e-3;
// MCLR at VDD takes only its leakage (5 uA, the data sheets' IIL).
inline constexpr double kChipMclrLeakAmps = 5e-6;
double chipMclrAmps(VppMode mode);
const char* modeName(VppMode mode);

// The netlist and models with every part at the corner's end of its
// tolerance (the resistors' from their parts list entry).
std::string cornerNetlist(const std::string& netlist, Corner corner);
std::string cornerModels(const std::string& models, Corner corner);
std::string sweepHarness(const SweepPoint& point);

// Runs every point on the netlist and models given (as text); or each
// point on its own netlist.
std::vector<SweepResult> runSweep(const std::vector<SweepPoint>& points, const std::string& netlist,
                                  const std::string& models);
std::vector<SweepResult> runSweep(const std::vector<SweepPoint>& points,
                                  const std::vector<std::string>& netlists,
                                  const std::string& models);

// A point's figures in one line, and each window it misses.
std::string describe(const SweepResult& r);
std::vector<std::string> windowFailures(const SweepResult& r);

struct Windows {
    static constexpr double kMclr13Min = 12.5, kMclr13Max = 13.5;
    static constexpr double kMclr9Min = 8.5, kMclr9Max = 9.0;
    // VIHH 10-12 V (DS41287D table 6-1) within 10-13 V (DS41204H table 6-1),
    // each end kept 0.5 V away.
    static constexpr double kMclr11Min = 10.5, kMclr11Max = 11.5;
    static constexpr double kVddMin = 4.5, kVddMax = 5.5;
    static constexpr double kClampHeadroom = 0.25e-3;
    static constexpr double kUsbFrom = 4.75;
    static constexpr double kUsbPeak = 0.5;
    static constexpr double kReleased = 0.1;
    static constexpr double kVih = 0.8;  // of VDD, MCLR's and PGM's Schmitt triggers
};

}  // namespace burnet::board
