// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two aids for the printer-port adapter, driven by message boxes: the
// line test, which steps each line through its states for the user to
// measure, and the wiring wizard, which finds the adapter's wiring by asking.

#include <string>

#include "link/LinkState.h"

namespace burnet {

// Steps MCLR, data and clock through their states, then reads the data line
// back with it tied to Vcc and to GND. Changes no setting.
void HardwareTest(LinkState& s);

// Asks, state by state, which patterns put MCLR on Vcc, GND and Vpp and which
// status input carries the data line, and fills the WiringSetup. A chip
// that does not fit the 18-pin socket has its wiring to the socket's pins
// (packageWiringText) shown first.
void WiringWizard(LinkState& s, const std::string& packageWiring = {});

// The box shown instead when a serial programmer is selected.
extern const char* const kAidsNeedPrinterPort;

}  // namespace burnet
