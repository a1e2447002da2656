// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's Read and Write of an enhanced mid-range chip (a row
// with DeviceEntry::enhanced): the family's own algorithm
// (EnhancedMidrange.h) between the chip and the image, by the key when the
// link is in low-voltage mode, at 9 V otherwise. The image holds the program
// words, the user IDs, the device ID, both configuration words, the two
// calibration words (read, never written) and the data cells where the row's
// layout puts them.

#include "chip/State.h"

namespace burnet {

void enhancedReadSession(State& s, const DeviceEntry& row);
void enhancedWriteSession(State& s, const DeviceEntry& row);
// The Erase command: the family's bulk erase from 8000h, the calibration
// words read before it and compared after.
void enhancedEraseSession(State& s, const DeviceEntry& row);

}  // namespace burnet
