// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated chip's pin log as a Value Change Dump: the clock, data and
// MCLR lines with the time of every change, in nanoseconds from the moment
// the port was opened, for a waveform viewer.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/EmulatedChip.h"

namespace burnet::cli {

// The lines' levels when the log begins.
struct TraceStart {
    uint64_t ns = 0;
    bool clock = false;
    bool data = true;  // released and pulled high
    bool mclrVpp = false;
};

// The VCD text: a header naming the three wires (clock, data, mclr_vpp, the
// last high while MCLR is at the programming voltage), their levels at time
// 0, then one time stamp per distinct time with the changes at it. Changes
// before start.ns are placed at 0.
std::string vcdText(const std::vector<sim::LineChange>& log, const TraceStart& start);

}  // namespace burnet::cli
