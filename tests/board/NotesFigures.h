// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board notes (docs/programmer-board.md) carry the circuit tests'
// figures in marked blocks ("<!-- measured: NAME -->" to "<!-- end -->"):
// a test compares its own figures with the block, so that the notes cannot
// say what the circuit does not. BURNET_UPDATE_NOTES=1 writes the block
// instead.

#include <string>

namespace burnet::board {

// Empty when the notes' block NAME is text; otherwise what differs.
std::string notesBlockDiffers(const std::string& name, const std::string& text);

}  // namespace burnet::board
