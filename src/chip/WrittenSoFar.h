// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What chip work that was cut short had done to the chip, from the
// operations it ran (State::operations): which memories were erased or
// written, and how far the one it stopped in had got.

#include <string>
#include <vector>

#include "chip/State.h"

namespace burnet {

// One line per operation that changes the chip, in order; for work that
// changed nothing, a line that says so. Addresses are the layout's.
std::string writtenSoFar(const std::vector<OperationProgress>& operations,
                         const ImageLayout& layout = kClassicLayout);

// Whether the operations left the chip part-written or part-erased.
bool chipLeftUnfinished(const std::vector<OperationProgress>& operations);

}  // namespace burnet
