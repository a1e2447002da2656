// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/CircuitRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "firmware/core/BoardPinMap.h"

namespace burnet::board {

namespace {

namespace pinmap = firmware::pinmap;
constexpr double kEdgeNs = 5;

// A PWL source's points for a level that changes at the times given.
std::string pwl(const PinSequence& seq,
                const std::function<double(const rig::BoardLineState&)>& f) {
    std::ostringstream out;
    out.precision(12);
    out << "PWL(0 " << f(seq.states.front());
    double last = f(seq.states.front());
    for (size_t i = 1; i < seq.states.size(); ++i) {
        const double v = f(seq.states[i]);
        if (v == last) {
            continue;
        }
        const double t = (seq.states[i].ns - seq.startNs) * 1e-9;
        out << "\n+ " << t << " " << last << " " << t + kEdgeNs * 1e-9 << " " << v;
        last = v;
    }
    out << ")";
    return out.str();
}

uint8_t portOf(const rig::BoardLineState& s, pinmap::Port port, bool ddr) {
    if (port == pinmap::Port::B) {
        return ddr ? s.ddrB : s.portB;
    }
    if (port == pinmap::Port::C) {
        return ddr ? s.ddrC : s.portC;
    }
    return ddr ? s.ddrD : s.portD;
}

}  // namespace

std::string harnessFor(const PinSequence& seq, const std::string& netlistPath) {
    std::ostringstream h;
    h.precision(12);
    h << "* The programmer board driven by the firmware's pin sequence\n";
    h << ".include " << netlistPath << "\n";
    // USB through the Nano's fuse and Schottky, with the Nano's own draw.
    h << "Vusb vbus 0 " << kUsbVolts << "\nRfuse vbus fuse 1.0\nDusb fuse v5 DMBR0520MAX\n";
    h << "Cnano v5 0 4.7u\nRnano v5 0 143\n";
    h << ".model pinsw sw (vt=0.5 vh=0.1 ron=40 roff=1G)\n";
    h << ".model chipsw sw (vt=0.5 vh=0.1 ron=200 roff=1G)\n";
    const pinmap::BoardPin driven[] = {pinmap::kClock,   pinmap::kData,    pinmap::kVppOn,
                                       pinmap::kMclrLow, pinmap::kVddOn,   pinmap::kPgmLow,
                                       pinmap::kPumpA,   pinmap::kPumpB,   pinmap::kVpp9V,
                                       pinmap::kPgmRb3,  pinmap::kIcspPgm, pinmap::kVpp13V};
    // Timer 0's two phases, opposite, while the pump runs.
    h << "Vpump pump_on 0 "
      << pwl(seq, [](const rig::BoardLineState& s) { return s.pump ? 1.0 : 0.0; }) << "\n";
    h << "Vphase phase 0 PULSE(0 1 0 20n 20n 7.98u 16u)\n";
    for (const auto& pin : driven) {
        const std::string n = pin.node;
        const uint8_t bit = pinmap::bitOf(pin);
        if (pin.node == std::string(pinmap::kPumpA.node)) {
            h << "Blvl_" << n << " lvl_" << n << " 0 V=v(v5)*v(pump_on)*v(phase)\n";
        } else if (pin.node == std::string(pinmap::kPumpB.node)) {
            h << "Blvl_" << n << " lvl_" << n << " 0 V=v(v5)*v(pump_on)*(1-v(phase))\n";
        } else {
            h << "Vbit_" << n << " bit_" << n << " 0 "
              << pwl(seq,
                     [&](const rig::BoardLineState& s) {
                         return (portOf(s, pin.port, false) & bit) ? 1.0 : 0.0;
                     })
              << "\n";
            h << "Blvl_" << n << " lvl_" << n << " 0 V=v(v5)*v(bit_" << n << ")\n";
        }
        h << "Vdir_" << n << " dir_" << n << " 0 " << pwl(seq, [&](const rig::BoardLineState& s) {
            return (portOf(s, pin.port, true) & bit) ? 1.0 : 0.0;
        }) << "\n";
        h << "S_" << n << " lvl_" << n << " " << n << " dir_" << n << " 0 pinsw\n";
        h << "C_" << n << " " << n << " 0 10p\n";
    }
    // The chip drives RB7 while the ATmega's data pin is an input.
    const uint8_t dataBit = pinmap::bitOf(pinmap::kData);
    h << "Vchip_bit chip_bit 0 "
      << pwl(seq, [](const rig::BoardLineState& s) { return s.chipData ? 1.0 : 0.0; }) << "\n";
    h << "Bchip chip_lvl 0 V=v(vdd)*v(chip_bit)\n";
    h << "Vchip_on chip_on 0 "
      << pwl(seq, [&](const rig::BoardLineState& s) { return (s.ddrB & dataBit) ? 0.0 : 1.0; })
      << "\n";
    h << "Schip chip_lvl rb7 chip_on 0 chipsw\n";
    h << "Xb v5 d2 d3 d4 d5 d6 d7 d8 d9 d10 d11 d12 a0 a1 a2 a3 aref mclr rb3 rb4 rb6 rb7 vdd "
         "icsp_pgm programmer_board\n";
    h << "Xpic mclr 0 rb4 rb6 rb7 vdd PIC16F84A\n";
    h << ".save v(mclr) v(vdd) v(rb6) v(rb7) v(rb4) @q.xb.q4[ic] @q.xb.q5[ic] i(vusb) "
         "v(xb.vpp)\n";
    h << ".options method=gear reltol=1e-3\n";
    h << ".tran 50n " << (seq.endNs - seq.startNs) * 1e-9 << " 0 500n\n";
    h << ".control\nset filetype=binary\nrun\n";
    h << "write circuit.raw v(mclr) v(vdd) v(rb6) v(rb7) v(rb4) @q.xb.q4[ic] @q.xb.q5[ic] "
         "i(vusb) v(xb.vpp)\n";
    h << ".endc\n.end\n";
    return h.str();
}

namespace {

// ngspice's binary raw file: a text header, then per point the time and
// each vector as doubles.
bool readRaw(const std::string& path, Waveforms& w, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "no raw file " + path;
        return false;
    }
    size_t variables = 0, points = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("No. Variables:", 0) == 0) {
            variables = std::stoul(line.substr(14));
        } else if (line.rfind("No. Points:", 0) == 0) {
            points = std::stoul(line.substr(11));
        } else if (line.rfind("Binary:", 0) == 0) {
            break;
        }
    }
    if (variables != 10 || points == 0) {
        error = "unexpected raw file: " + std::to_string(variables) + " variables, " +
                std::to_string(points) + " points";
        return false;
    }
    std::vector<double> row(variables);
    std::vector<double>* columns[] = {&w.t,   &w.mclr, &w.vdd, &w.rb6,  &w.rb7,
                                      &w.rb4, &w.ic4,  &w.ic5, &w.iusb, &w.vpp};
    for (auto* c : columns) {
        c->reserve(points);
    }
    for (size_t p = 0; p < points; ++p) {
        if (!in.read(reinterpret_cast<char*>(row.data()),
                     static_cast<std::streamsize>(variables * sizeof(double)))) {
            error = "raw file ends early";
            return false;
        }
        for (size_t v = 0; v < variables; ++v) {
            columns[v]->push_back(row[v]);
        }
    }
    return true;
}

}  // namespace

bool runCircuit(const PinSequence& seq, const std::string& netlistPath, const std::string& dir,
                Waveforms& out, std::string& error) {
    {
        std::ofstream harness(dir + "/harness.cir");
        harness << harnessFor(seq, netlistPath);
    }
    const std::string command = "cd '" + dir + "' && ngspice -b harness.cir > ngspice.log 2>&1";
    // ngspice's exit status says nothing of the run in batch mode: its log does.
    const int status = std::system(command.c_str());
    const std::string log = [&] {
        std::ifstream in(dir + "/ngspice.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    if (status == -1 || log.find("aborted") != std::string::npos ||
        log.find("rror") != std::string::npos) {
        error = "ngspice failed (see " + dir + "/ngspice.log)";
        return false;
    }
    if (!readRaw(dir + "/circuit.raw", out, error)) {
        return false;
    }
    // Which samples the ATmega drives the data line at.
    const uint8_t dataBit = pinmap::bitOf(pinmap::kData);
    const uint8_t vppBit = pinmap::bitOf(pinmap::kVppOn);
    out.hostDrivesData.resize(out.t.size());
    out.vppOn.resize(out.t.size());
    size_t s = 0;
    for (size_t i = 0; i < out.t.size(); ++i) {
        const uint64_t ns = seq.startNs + static_cast<uint64_t>(out.t[i] * 1e9);
        while (s + 1 < seq.states.size() && seq.states[s + 1].ns <= ns) {
            ++s;
        }
        out.hostDrivesData[i] = (seq.states[s].ddrB & dataBit) != 0;
        out.vppOn[i] = (seq.states[s].ddrD & seq.states[s].portD & vppBit) != 0;
    }
    return true;
}

}  // namespace burnet::board
