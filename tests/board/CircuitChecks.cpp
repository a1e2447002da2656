// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/CircuitChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace burnet::board {

namespace {

// The time x crosses level between samples i-1 and i.
double crossing(const Waveforms& w, const std::vector<double>& x, size_t i, double level) {
    const double x0 = x[i - 1], x1 = x[i];
    if (x1 == x0) {
        return w.t[i];
    }
    return w.t[i - 1] + (level - x0) / (x1 - x0) * (w.t[i] - w.t[i - 1]);
}

void checkEntry(const Waveforms& w, CircuitMargins& m) {
    // The first time MCLR reaches VPP's minimum, and the last time before it
    // was still below VIL.
    size_t reach = 0;
    for (size_t i = 0; i < w.t.size(); ++i) {
        if (w.mclr[i] >= Limits::kVppMin) {
            reach = i;
            break;
        }
    }
    if (reach == 0) {
        return;
    }
    size_t low = reach;
    while (low > 0 && w.mclr[low] > 0.2 * std::max(w.vdd[low], 1.0)) {
        --low;
    }
    m.mclrRose = low > 0;
    m.vilAtMclrRise = 0.2 * w.vdd[low];
    for (size_t i = low; i <= reach; ++i) {
        m.linesAtMclrRise = std::max({m.linesAtMclrRise, w.rb6[i], w.rb7[i]});
    }
    // Programming mode: while the firmware has the high side on, from 1 ms
    // after it turned it on (the firmware waits 10 ms before any frame).
    double since = -1;
    for (size_t i = 0; i < w.t.size(); ++i) {
        if (!w.vppOn[i]) {
            since = -1;
            continue;
        }
        if (since < 0) {
            since = w.t[i];
        }
        if (w.t[i] >= since + 1e-3) {
            m.mclrProgMin = std::min(m.mclrProgMin, w.mclr[i]);
            m.mclrProgMax = std::max(m.mclrProgMax, w.mclr[i]);
            m.vddProgMin = std::min(m.vddProgMin, w.vdd[i]);
        }
    }
}

void checkCurrents(const Waveforms& w, CircuitMargins& m) {
    double charge = 0;
    for (size_t i = 0; i < w.t.size(); ++i) {
        m.vppSwitchMax = std::max(m.vppSwitchMax, std::fabs(w.ic4[i]));
        m.usbMax = std::max(m.usbMax, std::fabs(w.iusb[i]));
        // Through both stages at once: what the pull-down takes of the high
        // side's current, summed over each stretch where both carry it.
        const double both = std::min(std::fabs(w.ic4[i]), std::fabs(w.ic5[i]));
        if (both > 0.1e-3 && i > 0) {
            charge += both * (w.t[i] - w.t[i - 1]);
            m.overlapChargeMax = std::max(m.overlapChargeMax, charge);
        } else {
            charge = 0;
        }
    }
}

// How long the high side conducts after the firmware turned it off: what
// the dead time must cover.
void checkLetGo(const Waveforms& w, CircuitMargins& m) {
    for (size_t i = 1; i < w.t.size(); ++i) {
        if (!(w.vppOn[i - 1] && !w.vppOn[i])) {
            continue;
        }
        size_t j = i;
        while (j < w.t.size() && std::fabs(w.ic4[j]) > 0.1e-3) {
            ++j;
        }
        if (j < w.t.size()) {
            m.highSideLetGoMax = std::max(m.highSideLetGoMax, w.t[j] - w.t[i]);
        }
    }
}

void checkBackPowering(const Waveforms& w, CircuitMargins& m) {
    const char* names[] = {"RB4", "RB6", "RB7", "MCLR"};
    for (size_t i = 0; i < w.t.size(); ++i) {
        const double pins[] = {w.rb4[i], w.rb6[i], w.rb7[i],
                               w.vdd[i] < Limits::kVddMin ? w.mclr[i] : 0.0};
        for (int p = 0; p < 4; ++p) {
            if (pins[p] - w.vdd[i] > m.aboveVddMax) {
                m.aboveVddMax = pins[p] - w.vdd[i];
                m.aboveVddPin = names[p];
                m.aboveVddAt = w.t[i];
            }
        }
    }
}

// Set-up: data in its final level's region (above 0.8 VDD, below 0.2 VDD)
// before the clock falls past 0.8 VDD; hold: still there after the clock
// has fallen past 0.2 VDD (the Schmitt trigger inputs' levels).
void checkBits(const Waveforms& w, CircuitMargins& m) {
    for (size_t i = 1; i < w.t.size(); ++i) {
        const double vdd = w.vdd[i];
        if (vdd < Limits::kVddMin * 0.9 || w.mclr[i] < Limits::kVppMin * 0.9) {
            continue;
        }
        if (!(w.rb6[i - 1] > 0.8 * vdd && w.rb6[i] <= 0.8 * vdd) || !w.hostDrivesData[i]) {
            continue;
        }
        const double fallStart = crossing(w, w.rb6, i, 0.8 * vdd);
        size_t j = i;
        while (j < w.t.size() && w.rb6[j] > 0.2 * vdd) {
            ++j;
        }
        if (j >= w.t.size()) {
            break;
        }
        const double fallEnd = crossing(w, w.rb6, j, 0.2 * vdd);
        const bool high = w.rb7[j] > 0.5 * vdd;
        auto inRegion = [&](size_t k) {
            return high ? w.rb7[k] >= 0.8 * w.vdd[k] : w.rb7[k] <= 0.2 * w.vdd[k];
        };
        size_t before = i;
        while (before > 0 && inRegion(before - 1) && w.t[before - 1] > fallStart - 10e-6) {
            --before;
        }
        size_t after = j;
        while (after + 1 < w.t.size() && inRegion(after + 1) && w.t[after + 1] < fallEnd + 10e-6) {
            ++after;
        }
        m.setupMin = std::min(m.setupMin, fallStart - w.t[before]);
        m.holdMin = std::min(m.holdMin, w.t[after] - fallEnd);
        ++m.bitsChecked;
        i = j;
    }
}

}  // namespace

CircuitMargins measureMargins(const Waveforms& w) {
    CircuitMargins m;
    for (double v : w.mclr) {
        m.mclrMax = std::max(m.mclrMax, v);
    }
    checkEntry(w, m);
    checkCurrents(w, m);
    checkBackPowering(w, m);
    checkLetGo(w, m);
    checkBits(w, m);
    return m;
}

std::vector<std::string> failures(const CircuitMargins& m) {
    std::vector<std::string> f;
    char text[160];
    auto add = [&](bool bad, const char* format, double value) {
        if (bad) {
            std::snprintf(text, sizeof text, format, value);
            f.push_back(text);
        }
    };
    add(m.mclrMax > Limits::kVppMax, "MCLR reaches %.2f V, above 13.5 V", m.mclrMax);
    add(!m.mclrRose, "MCLR never rises from below VIL to 12.5 V%.0f", 0);
    add(m.mclrRose && m.linesAtMclrRise > m.vilAtMclrRise, "RB6 or RB7 at %.2f V while MCLR rises",
        m.linesAtMclrRise);
    add(m.mclrProgMin < Limits::kVppMin, "MCLR at %.2f V in programming mode", m.mclrProgMin);
    add(m.mclrProgMax > Limits::kVppMax, "MCLR at %.2f V in programming mode", m.mclrProgMax);
    add(m.vddProgMin < Limits::kVddMin, "VDD at %.3f V in programming mode", m.vddProgMin);
    add(m.aboveVddMax > Limits::kAboveVdd, "a pin %.2f V above VDD", m.aboveVddMax);
    add(m.overlapChargeMax > Limits::kOverlapChargeC,
        "shoot-through: %.1f nC through both MCLR stages at once", m.overlapChargeMax * 1e9);
    add(m.vppSwitchMax > Limits::kVppSwitchA, "%.1f mA through the 13 V switch",
        m.vppSwitchMax * 1e3);
    add(m.usbMax > Limits::kUsbA, "%.0f mA from USB", m.usbMax * 1e3);
    add(m.bitsChecked > 0 && m.setupMin < Limits::kSetupS, "set-up %.0f ns", m.setupMin * 1e9);
    add(m.bitsChecked > 0 && m.holdMin < Limits::kHoldS, "hold %.0f ns", m.holdMin * 1e9);
    return f;
}

std::string describe(const CircuitMargins& m) {
    char text[1200];
    std::snprintf(
        text, sizeof text,
        "MCLR highest %.3f V (limit 13.5 V); in programming mode %.3f-%.3f V "
        "(12.5-13.5 V)\n"
        "RB6/RB7 while MCLR rises: %.3f V (VIL %.3f V)\n"
        "VDD in programming mode at least %.3f V (4.5 V)\n"
        "highest pin over VDD: %.3f V (0.3 V), %s at %.6f s\n"
        "charge through both MCLR stages at once: %.3f nC (0.5 nC); the high side lets go in "
        "%.2f us\n"
        "13 V switch: %.2f mA (26 mA); USB: %.1f mA (500 mA)\n"
        "set-up %.0f ns, hold %.0f ns (100 ns each), %d bits\n",
        m.mclrMax, m.mclrProgMin, m.mclrProgMax, m.linesAtMclrRise, m.vilAtMclrRise, m.vddProgMin,
        m.aboveVddMax, m.aboveVddPin, m.aboveVddAt, m.overlapChargeMax * 1e9,
        m.highSideLetGoMax * 1e6, m.vppSwitchMax * 1e3, m.usbMax * 1e3, m.setupMin * 1e9,
        m.holdMin * 1e9, m.bitsChecked);
    return text;
}

}  // namespace burnet::board
