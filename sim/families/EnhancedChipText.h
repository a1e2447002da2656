// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An emulated enhanced mid-range chip's memory as text, for a "sim:FILE"
// that keeps it between runs: a first line naming the chip, then the
// program words, the configuration memory 8000h-800Ah (the calibration
// words with it, as the chip holds them) and the data cells, in hex.

#include <string>

#include "sim/families/EnhancedChip.h"

namespace burnet::sim {

std::string enhancedChipText(const EnhancedChipModel& chip);
// Fills chip from text; false with why, and chip unchanged, when the text is
// not one of the chip's.
[[nodiscard]] bool loadEnhancedChipText(const std::string& text, EnhancedChipModel& chip,
                                        std::string& error);

}  // namespace burnet::sim
