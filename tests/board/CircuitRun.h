// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's netlist in ngspice, driven by a pin sequence: the ATmega's
// pins as sources behind their output resistance (switched off while a pin
// is an input), the pump's pins from timer 0 while it runs, the PIC in its
// socket, and the chip's data output during a read. The waveforms come back
// from ngspice's binary raw file.

#include <cstdint>
#include <string>
#include <vector>

#include "board/BoardSequence.h"

namespace burnet::board {

// USB at the port (VBUS), the lowest a port may give; the Nano's fuse and
// Schottky at their data sheets' worst lie between it and the 5V pin.
inline constexpr double kUsbVolts = 4.75;

struct Waveforms {
    std::vector<double> t, mclr, vdd, rb6, rb7, rb4, ic4, ic5, iusb, vpp;
    // The ATmega drives the data line at sample i; it has MCLR's high side on.
    std::vector<bool> hostDrivesData;
    std::vector<bool> vppOn;
};

// The ngspice input that runs netlistPath with the sequence.
std::string harnessFor(const PinSequence& sequence, const std::string& netlistPath);

// Runs ngspice in dir on the netlist; false with the reason when it fails.
[[nodiscard]] bool runCircuit(const PinSequence& sequence, const std::string& netlistPath,
                              const std::string& dir, Waveforms& out, std::string& error);

}  // namespace burnet::board
