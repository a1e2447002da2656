// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// write --fast on a chip of the row family, in three periods of
// programming mode, since the address counter only counts up: the first
// reads the chip whole (and erases it when its protection demands it), the
// second writes each row one of whose words changes, its other words the
// chip's own (a whole erase row first where the write cycle does not erase,
// or a bulk erase when that costs less chip time), and the ID words as one
// row; the third reads every row written back, brings the named cells and
// writes the configuration word last.

#include "chip/FastWriteSession.h"

namespace burnet {

// Fills result as FastWriteSession does; false when the link failed or the
// work was refused.
bool rowFastWrite(State& s, const ImageMask& named, FastWriteResult& result);

}  // namespace burnet
