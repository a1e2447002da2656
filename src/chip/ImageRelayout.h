// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving the image's contents when the selected chip lays its areas out
// elsewhere: the program words, the configuration memory and the data cells
// go to their places in the new layout, as many as both layouts hold.

#include "chip/MemoryImage.h"
#include "chip/State.h"

namespace burnet {

void relayImage(MemoryImage& image, const ImageLayout& from, const ImageLayout& to);

// Brings the image into the selected device's layout (from the one it is in,
// s.imageLayout) and notes it. Nothing moves between chips of one layout.
void adoptSelectedLayout(State& s);

}  // namespace burnet
