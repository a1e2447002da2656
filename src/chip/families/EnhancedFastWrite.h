// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// write --fast for the enhanced mid-range: the chip read first, then only
// what differs written, by rows. A row whose words keep every bit the file
// clears is programmed over (a Begin Programming only clears bits); one
// that must set a bit is taken by Row Erase first (DS41390C section 4.3.13);
// the user IDs likewise by the Row Erase of 8000h; a cell by the write that
// erases it first. Configuration words that differ, or a protected chip,
// need the bulk erase: then everything is written as the Write does. What
// was written is read back and compared; the calibration words are read
// again after and compared with what they were.

#include "chip/families/EnhancedMidrange.h"

namespace burnet {

bool fastWriteEnhanced(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                       const MclrWaits& entry, const EnhancedProgress& progress = {});

}  // namespace burnet
