// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board test of our serial programmer board, before a chip goes in: the
// board sets one static level at a time (VDD on, VPP on, clock high, data
// high, PGM high on RB4 and on RB3, the low-voltage entry, VPP at 9 V and
// at 11 V), and
// each holds, with what to measure at which socket pin and the board's own
// readings of VPP, VDD and USB, until the box is closed.

#include "link/LinkState.h"

namespace burnet {

// Runs the test on the serial programmer of s.serial; a programmer that does
// not say it is our board is told so and left alone. True when every step
// was shown.
bool BoardTest(LinkState& s);

}  // namespace burnet
