// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An enhanced chip's memories between the family's own image
// (EnhancedImage) and the program's image in the chip's layout: program
// words from 0, the user IDs and both configuration words at their places
// past the configuration base (0x8000), the data cells in the data area.

#include "chip/DeviceTable.h"
#include "chip/MemoryImage.h"
#include "chip/families/EnhancedMidrange.h"

namespace burnet {

void putEnhancedImage(MemoryImage& image, const ImageLayout& layout, const EnhancedImage& chip);
EnhancedImage enhancedImageOf(const MemoryImage& image, const ImageLayout& layout,
                              const EnhancedChip& chip);

// The device-table row of the chip; nullptr when no chip file gives it.
const DeviceEntry* enhancedRow(const EnhancedChip& chip);

}  // namespace burnet
