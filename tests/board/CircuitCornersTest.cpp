// SPDX-License-Identifier: GPL-3.0-or-later
// The board programming a chip over the USB supply's range (4.4-5.25 V at
// the port, through the Nano's fuse and Schottky) and the parts' tolerance
// corners, in the 13 V, 11 V and 9 V modes: from 4.75 V on MCLR, VDD and the
// clamp's current stay within their windows; the first board's choices do
// not; and the notes give the figures measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "board/CornerSweep.h"
#include "board/NotesFigures.h"
#include "chip/ChipFacts.h"
#include "chip/DeviceTable.h"
#include "firmware/core/BoardPinMap.h"
#include "firmware/core/ProgrammerCore.h"
#include "firmware/core/SupplyWatch.h"

namespace burnet::board {
namespace {

namespace pinmap = firmware::pinmap;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kNetlist = readFile(std::string(BURNET_BOARD_DIR) + "/programmer-board.cir");
const std::string kModels = readFile(std::string(BURNET_BOARD_DIR) + "/models.lib");

std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

const char* cornerName(Corner c) {
    return c == Corner::Low ? "low" : "high";
}

// The ADC's error on a line: AREF's 0.5 %, the divider's two 0.1 % and
// 2 steps of the converter's own.
constexpr double kMeasureError = 0.007;
constexpr int kAdcSteps = 2;

// What A0 reads of a mode's rail from 4.75 V on, and the readings the
// firmware must accept for it (widened by the measurement's error).
struct Acceptance {
    double vppLo = 1e9, vppHi = 0;
    int a0Lo = 1023, a0Hi = 0;
    int acceptLo = 0, acceptHi = 0;
    uint16_t loMv() const {
        return pinmap::lineMv(static_cast<uint16_t>(acceptLo), pinmap::kVppDividerTop,
                              pinmap::kVppDividerBottom);
    }
    uint16_t hiMv() const {
        return pinmap::lineMv(static_cast<uint16_t>(acceptHi), pinmap::kVppDividerTop,
                              pinmap::kVppDividerBottom);
    }
};

Acceptance acceptanceOf(const std::vector<SweepResult>& results, VppMode mode) {
    Acceptance a;
    for (const auto& r : results) {
        if (r.point.mode == mode && r.point.usbVolts >= Windows::kUsbFrom) {
            a.vppLo = std::min(a.vppLo, r.vppMin);
            a.vppHi = std::max(a.vppHi, r.vppMax);
            a.a0Lo = std::min(a.a0Lo, r.a0);
            a.a0Hi = std::max(a.a0Hi, r.a0);
        }
    }
    a.acceptLo = static_cast<int>(std::floor(a.a0Lo * (1 - kMeasureError))) - kAdcSteps;
    a.acceptHi = static_cast<int>(std::ceil(a.a0Hi * (1 + kMeasureError))) + kAdcSteps;
    return a;
}

std::string readingsBlock(const std::vector<SweepResult>& results) {
    std::string out;
    char line[300];
    for (VppMode mode : {VppMode::V13, VppMode::V11, VppMode::V9}) {
        const Acceptance a = acceptanceOf(results, mode);
        double rise = 0;
        for (const auto& r : results) {
            if (r.point.mode == mode && r.point.usbVolts >= Windows::kUsbFrom) {
                rise = std::max(rise, r.vppRiseS);
            }
        }
        std::snprintf(line, sizeof line,
                      "| %s mode, VPP (the rail) | %.2f-%.2f V, its floor %.1f ms after the pump "
                      "starts | A0 %d-%d | accept A0 %d-%d (%u-%u mV) |\n",
                      modeName(mode), a.vppLo, a.vppHi, rise * 1e3, a.a0Lo, a.a0Hi, a.acceptLo,
                      a.acceptHi, a.loMv(), a.hiMv());
        out += line;
    }
    {
        double vddLo = 1e9, vddHi = 0, rise = 0;
        int a1Lo = 1023, a1Hi = 0;
        for (const auto& r : results) {
            if (r.point.usbVolts >= Windows::kUsbFrom) {
                vddLo = std::min(vddLo, r.vddMin);
                vddHi = std::max(vddHi, r.vddMax);
                rise = std::max(rise, r.vddRiseS);
                a1Lo = std::min(a1Lo, r.a1);
                a1Hi = std::max(a1Hi, r.a1);
            }
        }
        std::snprintf(line, sizeof line,
                      "| VDD, programming | %.2f-%.2f V, 4.5 V %.1f ms after the pump starts | "
                      "A1 %d-%d | |\n",
                      vddLo, vddHi, rise * 1e3, a1Lo, a1Hi);
        out += line;
    }
    {
        double released = 0;
        for (const auto& r : results) {
            released = std::max(released, r.releasedMax);
        }
        std::snprintf(line, sizeof line,
                      "| the socket's and the header's lines, every pin an input | at most %.3f V "
                      "| | |\n",
                      released);
        out += line;
    }
    {
        double idleLo = 1e9, idleHi = 0;
        for (const auto& r : results) {
            idleLo = std::min(idleLo, r.vppIdle);
            idleHi = std::max(idleHi, r.vppIdle);
        }
        std::snprintf(line, sizeof line,
                      "| VPP idle (the pump still), USB 4.40-5.25 V | %.2f-%.2f V | | |\n", idleLo,
                      idleHi);
        out += line;
    }
    for (double usb : {4.75, 4.4}) {
        double idleLo = 1e9, idleHi = 0;
        int a2Lo = 1023, a2Hi = 0;
        for (const auto& r : results) {
            if (std::fabs(r.point.usbVolts - usb) < 1e-6) {
                idleLo = std::min(idleLo, r.fiveVoltIdle);
                idleHi = std::max(idleHi, r.fiveVoltIdle);
                a2Lo = std::min(a2Lo, r.a2Idle);
                a2Hi = std::max(a2Hi, r.a2Idle);
            }
        }
        const int refuse = static_cast<int>(std::floor(a2Lo * (1 - kMeasureError))) - kAdcSteps;
        std::snprintf(
            line, sizeof line,
            "| USB %.2f V at the port, idle | the 5V pin %.2f-%.2f V | A2 %d-%d | %s |\n", usb,
            idleLo, idleHi, a2Lo, a2Hi,
            usb == Windows::kUsbFrom ? ("refuse below A2 " + std::to_string(refuse)).c_str() : "");
        out += line;
    }
    return out;
}

std::string cornersBlock(const std::vector<SweepResult>& results) {
    std::string out =
        "| USB | corner | mode | MCLR | VDD | U1 over its minimum | USB current (at most) | A2 |\n"
        "|---|---|---|---|---|---|---|---|\n";
    char line[300];
    for (const auto& r : results) {
        std::snprintf(
            line, sizeof line,
            "| %.2f V | %s | %s | %.2f-%.2f V | %.2f-%.2f V | %.1f mA | %.0f mA (%.0f mA) | %d |\n",
            r.point.usbVolts, cornerName(r.point.corner), modeName(r.point.mode), r.mclrMin,
            r.mclrMax, r.vddMin, r.vddMax, r.clampHeadroomMin * 1e3, r.usbCurrent * 1e3,
            r.usbPeak * 1e3, r.a2);
        out += line;
    }
    return out;
}

std::string lowVoltageBlock(const std::vector<SweepResult>& results) {
    std::string out =
        "| USB | corner | MCLR | VDD | PGM lines, lowest | VPP, highest |\n"
        "|---|---|---|---|---|---|\n";
    char line[300];
    for (const auto& r : results) {
        if (r.point.mode != VppMode::Lvp) {
            continue;
        }
        std::snprintf(line, sizeof line,
                      "| %.2f V | %s | %.2f-%.2f V | %.2f-%.2f V | %.2f V | %.2f V |\n",
                      r.point.usbVolts, cornerName(r.point.corner), r.mclrMin, r.mclrMax, r.vddMin,
                      r.vddMax, r.pgmMin, r.vppMax);
        out += line;
    }
    return out;
}

TEST(BoardCircuit, MclrVddAndTheClampHoldAtEveryCornerFromA4_75VPort) {
    std::vector<SweepPoint> points;
    for (VppMode mode : {VppMode::V13, VppMode::V11, VppMode::V9}) {
        for (Corner corner : {Corner::Low, Corner::High}) {
            for (double usb : {4.4, 4.75, 5.0, 5.25}) {
                points.push_back({usb, corner, mode});
            }
        }
    }
    for (Corner corner : {Corner::Low, Corner::High}) {
        for (double usb : {4.75, 5.25}) {
            points.push_back({usb, corner, VppMode::Lvp});
        }
    }
    const auto results = runSweep(points, kNetlist, kModels);
    for (const auto& r : results) {
        SCOPED_TRACE(describe(r));
        std::printf("%s\n", describe(r).c_str());
        ASSERT_TRUE(r.ran) << r.error;
        if (r.point.usbVolts >= Windows::kUsbFrom) {
            std::string all;
            for (const auto& f : windowFailures(r)) {
                all += f + "\n";
            }
            EXPECT_EQ(all, "");
        }
    }
    // The USB measurement tells a 4.4 V port from a 4.75 V one.
    int a2At475 = 1023, a2At44 = 0;
    for (const auto& r : results) {
        if (r.point.usbVolts == 4.75) {
            a2At475 = std::min(a2At475, r.a2Idle);
        }
        if (r.point.usbVolts == 4.4) {
            a2At44 = std::max(a2At44, r.a2Idle);
        }
    }
    EXPECT_GT(a2At475, a2At44);
    // The firmware accepts each mode's rail as measured here, no wider.
    const std::pair<VppMode, firmware::VppMode> modes[] = {
        {VppMode::V13, firmware::VppMode::Volts13},
        {VppMode::V11, firmware::VppMode::Volts11},
        {VppMode::V9, firmware::VppMode::Volts9}};
    for (const auto& [mode, firmwareMode] : modes) {
        SCOPED_TRACE(modeName(mode));
        const Acceptance a = acceptanceOf(results, mode);
        EXPECT_EQ(firmware::vppWindowOf(firmwareMode).minMv, a.loMv());
        EXPECT_EQ(firmware::vppWindowOf(firmwareMode).maxMv, a.hiMv());
    }
    // Every chip of the chip files sees, at every corner of the mode its
    // vpp_level picks, an MCLR within its own VIHH.
    for (const DeviceEntry& row : builtInDevices()) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.facts, nullptr);
        const VppMode mode = row.caps.vppMv == 9000    ? VppMode::V9
                             : row.caps.vppMv == 11000 ? VppMode::V11
                                                       : VppMode::V13;
        EXPECT_TRUE(row.caps.vppMv == 9000 || row.caps.vppMv == 11000 || row.caps.vppMv == 13000);
        for (const auto& r : results) {
            if (r.point.mode == mode && r.point.usbVolts >= Windows::kUsbFrom) {
                EXPECT_GE(r.mclrMin * 1000, row.facts->vpp.minMv) << describe(r);
                EXPECT_LE(r.mclrMax * 1000, row.facts->vpp.maxMv) << describe(r);
            }
        }
    }
    EXPECT_EQ(notesBlockDiffers("supply corners", cornersBlock(results)), "");
    EXPECT_EQ(notesBlockDiffers("firmware readings", readingsBlock(results)), "");
    EXPECT_EQ(notesBlockDiffers("low-voltage entry", lowVoltageBlock(results)), "");
}

// What the first board did, each at the corner it fails at: its VDD
// straight from the Nano's 5V pin, its pump driven by the ATmega's pins, a
// 1 % clamp divider, its 1 k series resistor on MCLR.
TEST(BoardCircuit, TheFirstBoardsChoicesMissTheWindows) {
    struct Case {
        const char* what;
        std::string netlist;
        SweepPoint point;
        const char* failure;
    };
    const Case cases[] = {
        {"VDD from the 5V pin",
         replaced(kNetlist, "XU4 vboost vreg 0 LP2950\n", "Rlink v5 vreg 0.01\n"),
         {4.75, Corner::Low, VppMode::V13},
         "VDD at"},
        {"the pump on the ATmega's pins",
         replaced(replaced(kNetlist, "XU3 d6 qa d5 qb v5 0 AC04X3\n",
                           "Rdrive_a d6 qa 0.01\nRdrive_b d5 qb 0.01\n"),
                  "R1 qa pa 10\n", "R1 qa pa 150\n"),
         {4.75, Corner::Low, VppMode::V13},
         "the clamp starved"},
        {"a 1 % clamp divider",
         replaced(replaced(replaced(kNetlist, "*@ R3 part=\"0.1%", "*@ R3 part=\"1%"),
                           "*@ R4 part=\"0.1%", "*@ R4 part=\"1%"),
                  "*@ R37 part=\"0.1%", "*@ R37 part=\"1%"),
         {5.25, Corner::High, VppMode::V9},
         "MCLR at"},
        {"a 1 k series resistor on MCLR",
         replaced(kNetlist, ".param rs_mclr=100", ".param rs_mclr=1k"),
         {4.75, Corner::Low, VppMode::V9},
         "MCLR at"},
    };
    std::vector<SweepPoint> points;
    std::vector<std::string> netlists;
    for (const Case& c : cases) {
        points.push_back(c.point);
        netlists.push_back(c.netlist);
    }
    const auto results = runSweep(points, netlists, kModels);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const SweepResult& r = results[i];
        std::printf("%s: %s\n", cases[i].what, describe(r).c_str());
        ASSERT_TRUE(r.ran) << r.error;
        std::string all;
        for (const auto& f : windowFailures(r)) {
            all += f + "\n";
        }
        EXPECT_NE(all.find(cases[i].failure), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace burnet::board
