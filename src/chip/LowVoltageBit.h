// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// In low-voltage mode a write that would clear the chip's LVP bit asks
// first: once it is clear, the chip can be entered only at high voltage.

#include "chip/DeviceTable.h"
#include "chip/State.h"

namespace burnet {

// Whether the write may go on: true when it keeps the LVP bit (or the mode is
// high voltage, or the chip has no such bit, or configWritten is false), or
// when the person answers the question so. A refusal sets sessionFailed.
bool lowVoltageBitWriteAllowed(State& s, const DeviceEntry& row, bool configWritten = true);

}  // namespace burnet
