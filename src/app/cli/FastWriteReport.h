// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What burnet-cli says after write --fast besides the list of what did not
// take: how much was programmed and skipped, and why the chip was erased.

#include <string>

#include "chip/FastWriteSession.h"

namespace burnet::cli {

// "programmed 1 word and 0 cells, skipped 1028 words and 64 cells the chip
// already held".
std::string fastWriteTally(const FastWriteResult& result);

// Why the chip had to be erased: "the PIC 16F84 is code-protected",
// "prog.hex changes the code protection of the PIC 16F84", ...
std::string fastWriteEraseReason(EraseNeed need, const std::string& device,
                                 const std::string& path);

}  // namespace burnet::cli
