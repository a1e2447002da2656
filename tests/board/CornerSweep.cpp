// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/CornerSweep.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace burnet::board {

namespace {

namespace fs = std::filesystem;

// The resistors whose tolerance moves MCLR or VDD, and which way each goes
// in the low corner (+1: its highest value).
struct Spread {
    const char* ref;
    int lowSign;
};
constexpr Spread kSpread[] = {
    {"R3", -1},  {"R4", +1},  {"R37", -1}, {"R47", +1},  // the clamp's divider
    {"R13", +1}, {"R7", +1},  {"R5", +1},                // MCLR's series resistor and drive
    {"R17", +1}, {"R16", +1}, {"R14", +1},               // VDD's series resistor and drive
};

double parseOhms(const std::string& text) {
    const double base = std::stod(text);
    switch (text.back()) {
        case 'k': return base * 1e3;
        case 'M': return base * 1e6;
        default: return base;
    }
}

// The tolerance a part's entry names ("0.1%, ..." or "1%, ...").
double toleranceOf(const std::string& annotation) {
    std::smatch m;
    if (std::regex_search(annotation, m, std::regex("part=\"([0-9.]+)%"))) {
        return std::stod(m[1]) / 100;
    }
    return 0.01;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

double measured(const std::string& log, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(log, m, std::regex("\\n" + name + "\\s*=\\s*([-0-9.e+]+)"))) {
        return std::nan("");
    }
    return std::stod(m[1]);
}

int reading(double volts, double aref) {
    return std::clamp(static_cast<int>(std::floor(1024 * volts / aref)), 0, 1023);
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

SweepResult runPoint(const SweepPoint& p, const std::string& netlist, const std::string& models) {
    SweepResult r;
    r.point = p;
    char name[] = "/tmp/burnet-corner-XXXXXX";
    if (!::mkdtemp(name)) {
        r.error = "no folder for the run";
        return r;
    }
    const std::string dir = name;
    std::ofstream(dir + "/programmer-board.cir") << cornerNetlist(netlist, p.corner);
    std::ofstream(dir + "/models.lib") << cornerModels(models, p.corner);
    std::ofstream(dir + "/sweep.cir") << sweepHarness(p);
    const std::string command = "cd '" + dir + "' && ngspice -b sweep.cir > sweep.log 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
    const std::string log = readText(dir + "/sweep.log");
    auto get = [&](const char* what) { return measured(log, what); };
    r.mclrMin = get("mclr_min");
    r.mclrMax = get("mclr_max");
    r.vddMin = get("vdd_min");
    r.vddMax = get("vdd_max");
    r.pgmMin = std::min({get("rb4_min"), get("rb3_min"), get("pgm_min")});
    r.vppMin = get("vpp_min");
    r.vppMax = get("vpp_max");
    r.clampMax = get("iu1_max");
    r.usbCurrent = -get("ibus");
    r.usbPeak = -get("ibus_peak");
    r.fiveVolt = get("v5_avg");
    const double aref = get("aref_avg");
    r.a0 = reading(get("a0_avg"), aref);
    r.a1 = reading(get("a1_avg"), aref);
    r.a2 = reading(get("a2_avg"), aref);
    r.vddRiseS = get("t_vdd") - 1e-3;
    r.vppRiseS = get("t_vpp") - 1e-3;
    r.vppIdle = get("vpp_idle");
    for (const char* line : {"mclr", "vdd", "rb6", "rb7", "rb3", "rb4", "icsp_pgm"}) {
        r.releasedMax = std::max(r.releasedMax, get(("released_" + std::string(line)).c_str()));
    }
    r.fiveVoltIdle = get("v5_idle");
    r.a2Idle = reading(get("a2_idle"), get("aref_idle"));
    const double imin = p.corner == Corner::Low ? 1e-3 : 0.4e-3;
    r.clampHeadroomMin = get("iu1_avg") - imin;
    r.ran = log.find("too small") == std::string::npos &&
            log.find("aborted") == std::string::npos && !std::isnan(r.mclrMin) &&
            !std::isnan(r.vddMin) && !std::isnan(r.a2Idle + aref) &&
            !std::isnan(r.clampHeadroomMin);
    if (!r.ran) {
        r.error = "ngspice gave no figures (see " + dir + "/sweep.log)";
        return r;
    }
    if (!std::getenv("BURNET_KEEP_RUNS")) {
        fs::remove_all(dir);
    }
    return r;
}

}  // namespace

const char* modeName(VppMode mode) {
    switch (mode) {
        case VppMode::V13: return "13 V";
        case VppMode::V9: return "9 V";
        case VppMode::Lvp: return "low-voltage entry";
        case VppMode::V11: return "11 V";
    }
    return "";
}

double chipSupplyAmps(VppMode mode) {
    return mode == VppMode::V13 || mode == VppMode::V11 ? 50e-3 : 10e-3;
}

double chipMclrAmps(VppMode mode) {
    return mode == VppMode::Lvp ? kChipMclrLeakAmps : kChipMclrAmps;
}

std::string cornerNetlist(const std::string& netlist, Corner corner) {
    const int sign = corner == Corner::Low ? 1 : -1;
    std::string out = netlist;
    for (const Spread& s : kSpread) {
        std::smatch m;
        const std::regex line("(\\*@ " + std::string(s.ref) + " [^\\n]*)\\n" + s.ref +
                              " (\\S+) (\\S+) (\\S+)\\n");
        if (!std::regex_search(out, m, line)) {
            continue;
        }
        std::string value = m[4];
        if (value.front() == '{') {
            std::smatch p;
            const std::string param = value.substr(1, value.size() - 2);
            std::regex_search(out, p, std::regex("\\.param " + param + "=(\\S+)"));
            value = p[1];
        }
        const double ohms = parseOhms(value) * (1 + s.lowSign * sign * toleranceOf(m[1]));
        char element[200];
        std::snprintf(element, sizeof element, "%s\n%s %s %s %.6g\n", m[1].str().c_str(), s.ref,
                      m[2].str().c_str(), m[3].str().c_str(), ohms);
        out = m.prefix().str() + element + m.suffix().str();
    }
    // The clamp at the end of its reference's tolerance, its own current
    // at the data sheet's limit, and a sense source for its current.
    const char* u1 = corner == Corner::Low ? "Vu1 vpp u1k 0\nXU1 u1k 0 vref TL431B vref=2.483 "
                                             "imin=1m iref=0\n"
                                           : "Vu1 vpp u1k 0\nXU1 u1k 0 vref TL431B vref=2.507 "
                                             "imin=0.4m iref=4u\n";
    out = replaceAll(out, "XU1 vpp 0 vref TL431B\n", u1);
    // The regulator at the end of its 0.5 %.
    out = replaceAll(out, "XU4 vboost vreg 0 LP2950\n",
                     corner == Corner::Low ? "XU4 vboost vreg 0 LP2950 vout=4.975\n"
                                           : "XU4 vboost vreg 0 LP2950 vout=5.025\n");
    return out;
}

std::string cornerModels(const std::string& models, Corner corner) {
    // The transistors' gain at the data sheets' minimum (hFE 100 at 10 mA)
    // or maximum (300).
    const char* bf = corner == Corner::Low ? "BF=100" : "BF=300";
    return replaceAll(replaceAll(models, "BF=220", bf), "BF=180", bf);
}

std::string sweepHarness(const SweepPoint& p) {
    const bool low = p.corner == Corner::Low;
    std::ostringstream h;
    h << "* The board programming a chip, from VBUS\n";
    h << ".include programmer-board.cir\n";
    h << "Vbus vbus 0 " << p.usbVolts << "\n";
    // The Nano: its fuse, its Schottky, its own capacitance and draw.
    h << "Rfuse vbus fuse " << (low ? 1.0 : 0.15) << "\n";
    h << "Dusb fuse v5 " << (low ? "DMBR0520MAX" : "DMBR0520TYP") << "\n";
    h << "Cnano v5 0 4.7u\nRnano v5 0 143\n";
    // Idle for 1 ms; then the pump and VDD on, and MCLR at VPP 2 ms later.
    h << "Vpump pump 0 PWL(0 0 1m 0 1.001m 1)\n";
    h << "Vmclr mclr_on 0 PWL(0 0 3m 0 3.001m 1)\n";
    h << "Vph phase 0 PULSE(0 1 0 20n 20n 7.98u 16u)\n";
    h << "Bp6 p6 0 V=v(v5)*v(pump)*v(phase)\n";
    h << "Bp5 p5 0 V=v(v5)*v(pump)*(1-v(phase))\n";
    h << "Bp4 p4 0 V=v(v5)*v(pump)\n";
    const bool lvp = p.mode == VppMode::Lvp;
    h << "Bp2 p2 0 V=" << (lvp ? "0" : "v(v5)*v(mclr_on)") << "\n";
    const bool nineVolt = p.mode == VppMode::V9 || p.mode == VppMode::Lvp;
    h << "Bp10 p10 0 V=" << (nineVolt ? "v(v5)*v(pump)" : "0") << "\n";
    h << "Bpgm pgm 0 V=" << (lvp ? "v(v5)*v(pump)" : "0") << "\n";
    // A3 at 0 V in the 13 V mode; otherwise an input, whose leakage (1 uA,
    // the ATmega's IIL/IIH) goes the way that moves MCLR out.
    if (p.mode == VppMode::V13) {
        h << "Vp3 p3 0 0\nS_a3 p3 a3 drive 0 pinsw\n";
    } else {
        h << "Ileak_a3 0 a3 " << (low ? "1u" : "-1u") << "\n";
    }
    // The ATmega's pins behind their 40 R.
    const char* driven[][2] = {{"p6", "d6"},   {"p5", "d5"},   {"p4", "d4"},  {"p2", "d2"},
                               {"p10", "d10"}, {"0", "d3"},    {"pgm", "d7"}, {"0", "d8"},
                               {"0", "d9"},    {"pgm", "d11"}, {"pgm", "d12"}};
    // Inputs (the ATmega in reset) for the first 0.4 ms, then outputs.
    h << ".model pinsw sw (vt=0.5 vh=0.1 ron=40 roff=1G)\n";
    h << "Vdrive drive 0 PWL(0 0 0.4m 0 0.401m 1)\n";
    for (const auto& d : driven) {
        h << "S_" << d[1] << " " << d[0] << " " << d[1] << " drive 0 pinsw\n";
    }
    h << "Xb v5 d2 d3 d4 d5 d6 d7 d8 d9 d10 d11 d12 a0 a1 a2 a3 aref mclr rb3 rb4 rb6 rb7 vdd "
         "icsp_pgm programmer_board\n";
    // The chip: its supply current and MCLR's at their maxima (the high
    // corner: none, the highest MCLR).
    const double idd = low ? chipSupplyAmps(p.mode) : 0;
    const double ipp = low ? chipMclrAmps(p.mode) : 0;
    h << "Bidd vdd 0 I=" << idd << "*min(max(v(vdd),0)/2,1)\n";
    h << "Bipp mclr 0 I=" << ipp << "*min(max(v(mclr),0)/4,1)\n";
    h << ".options method=gear reltol=1e-3\n";
    h << ".tran 100n 15m 0 1u\n";
    h << ".control\nrun\n";
    const char* window = "from=12m to=15m";
    const char* idle = "from=0.5m to=0.9m";
    h << "meas tran mclr_min min v(mclr) " << window << "\n";
    h << "meas tran mclr_max max v(mclr) " << window << "\n";
    h << "meas tran vdd_min min v(vdd) " << window << "\n";
    h << "meas tran rb4_min min v(rb4) " << window << "\n";
    h << "meas tran rb3_min min v(rb3) " << window << "\n";
    h << "meas tran pgm_min min v(icsp_pgm) " << window << "\n";
    h << "meas tran vdd_max max v(vdd) " << window << "\n";
    h << "meas tran vpp_min min v(xb.vpp) " << window << "\n";
    h << "meas tran vpp_max max v(xb.vpp) " << window << "\n";
    h << "meas tran iu1_avg avg i(v.xb.vu1) " << window << "\n";
    h << "meas tran iu1_max max i(v.xb.vu1) " << window << "\n";
    h << "meas tran ibus avg i(vbus) " << window << "\n";
    h << "meas tran ibus_peak min i(vbus) from=0 to=15m\n";
    h << "meas tran v5_avg avg v(v5) " << window << "\n";
    h << "meas tran aref_avg avg v(aref) " << window << "\n";
    h << "meas tran a0_avg avg v(a0) " << window << "\n";
    h << "meas tran a1_avg avg v(a1) " << window << "\n";
    h << "meas tran a2_avg avg v(a2) " << window << "\n";
    h << "meas tran t_vdd when v(vdd)=4.5 rise=1\n";
    const double floor = p.mode == VppMode::V13   ? Windows::kMclr13Min
                         : p.mode == VppMode::V11 ? Windows::kMclr11Min
                                                  : Windows::kMclr9Min;
    h << "meas tran t_vpp when v(xb.vpp)=" << floor << " rise=1\n";
    h << "meas tran vpp_idle avg v(xb.vpp) " << idle << "\n";
    // The socket's and the header's lines while every pin is an input.
    for (const char* line : {"mclr", "vdd", "rb6", "rb7", "rb3", "rb4", "icsp_pgm"}) {
        h << "meas tran released_" << line << " max v(" << line << ") from=0.2m to=0.4m\n";
    }
    h << "meas tran v5_idle avg v(v5) " << idle << "\n";
    h << "meas tran a2_idle avg v(a2) " << idle << "\n";
    h << "meas tran aref_idle avg v(aref) " << idle << "\n";
    h << ".endc\n.end\n";
    return h.str();
}

std::vector<SweepResult> runSweep(const std::vector<SweepPoint>& points, const std::string& netlist,
                                  const std::string& models) {
    return runSweep(points, std::vector<std::string>(points.size(), netlist), models);
}

std::vector<SweepResult> runSweep(const std::vector<SweepPoint>& points,
                                  const std::vector<std::string>& netlists,
                                  const std::string& models) {
    std::vector<SweepResult> results(points.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < points.size(); i = next++) {
            results[i] = runPoint(points[i], netlists[i], models);
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    return results;
}

std::string describe(const SweepResult& r) {
    char text[500];
    std::snprintf(
        text, sizeof text,
        "USB %.2f V, %s corner, %s: MCLR %.3f-%.3f V, VPP %.3f-%.3f V, VDD %.3f-%.3f V, "
        "PGM %.3f V, U1 %.2f mA over its minimum (at most %.1f mA), 5V %.3f V, USB %.0f mA "
        "(%.0f mA at most), A0 %d A1 %d A2 %d; idle: VPP %.2f V, 5V %.3f V, A2 %d",
        r.point.usbVolts, r.point.corner == Corner::Low ? "low" : "high", modeName(r.point.mode),
        r.mclrMin, r.mclrMax, r.vppMin, r.vppMax, r.vddMin, r.vddMax, r.pgmMin,
        r.clampHeadroomMin * 1e3, r.clampMax * 1e3, r.fiveVolt, r.usbCurrent * 1e3, r.usbPeak * 1e3,
        r.a0, r.a1, r.a2, r.vppIdle, r.fiveVoltIdle, r.a2Idle);
    return text;
}

std::vector<std::string> windowFailures(const SweepResult& r) {
    std::vector<std::string> f;
    if (!r.ran) {
        f.push_back(r.error);
        return f;
    }
    const bool v13 = r.point.mode == VppMode::V13;
    const bool lvp = r.point.mode == VppMode::Lvp;
    // In the low-voltage entry MCLR and PGM at VIH or more, and no more
    // than the 9 V mode's VPP on the board.
    const bool v11 = r.point.mode == VppMode::V11;
    const double lo = lvp   ? Windows::kVih * r.vddMax
                      : v13 ? Windows::kMclr13Min
                      : v11 ? Windows::kMclr11Min
                            : Windows::kMclr9Min;
    const double hi = lvp   ? r.vddMax
                      : v13 ? Windows::kMclr13Max
                      : v11 ? Windows::kMclr11Max
                            : Windows::kMclr9Max;
    char text[160];
    auto add = [&](bool bad, const char* format, double value) {
        if (bad) {
            std::snprintf(text, sizeof text, format, value);
            f.push_back(text);
        }
    };
    add(r.mclrMin < lo, "MCLR at %.3f V", r.mclrMin);
    add(r.mclrMax > hi, "MCLR at %.3f V", r.mclrMax);
    add(r.vddMin < Windows::kVddMin, "VDD at %.3f V", r.vddMin);
    add(r.vddMax > Windows::kVddMax, "VDD at %.3f V", r.vddMax);
    add(lvp && r.pgmMin < Windows::kVih * r.vddMax, "PGM at %.3f V", r.pgmMin);
    add(lvp && r.vppMax > Windows::kMclr9Max, "VPP at %.3f V", r.vppMax);
    add(r.releasedMax > Windows::kReleased, "a line at %.3f V with every pin an input",
        r.releasedMax);
    add(r.usbPeak > Windows::kUsbPeak, "%.0f mA from USB", r.usbPeak * 1e3);
    add(r.clampHeadroomMin < Windows::kClampHeadroom, "the clamp starved: %.2f mA over its minimum",
        r.clampHeadroomMin * 1e3);
    return f;
}

}  // namespace burnet::board
