#pragma once
// What burnet-cli says after write --fast: the locations that did not take
// the file's value, in the layout of verify's list, and how much was
// programmed and skipped.

#include <string>
#include <vector>

#include "chip/FastWriteSession.h"

namespace burnet::cli {

// "0x0005: file 0x4123, chip 0x0123", a cell as
// "0x2107: file 0x5A, chip 0x00 (cell 7)": program words first, then the
// configuration words, then the cells.
std::vector<std::string> fastWriteMismatchLines(const FastWriteResult& result);

// "programmed 1 word and 0 cells, skipped 1028 words and 64 cells the chip
// already held".
std::string fastWriteTally(const FastWriteResult& result);

// Why the chip had to be erased: "the PIC 16F84 is code-protected",
// "prog.hex changes the code protection of the PIC 16F84", ...
std::string fastWriteEraseReason(EraseNeed need, const std::string& device,
                                 const std::string& path);

}  // namespace burnet::cli
