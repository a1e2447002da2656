// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Telling an Intel HEX file from anything else before it is loaded: the
// command-line tool refuses a ".hex" file that is not one rather than load
// nothing from it.

#include <string>

namespace burnet {

// Whether text is Intel HEX: up to where the reader stops at its end record
// (or at the end of the text), only records as the reader reads them, one
// to a line or back to back, with blanks and carriage returns around them, blank lines and a
// closing Ctrl-Z allowed, and at least one record. Past the end record
// nothing is looked at, as the reader reads nothing there. False with the
// reason, naming the line, otherwise.
[[nodiscard]] bool checkHexText(const std::string& text, std::string& reason);

// Whether the reader takes in every record of HEX text that checkHexText
// passed: no record follows the one that ends reading (the end record, or a
// record of a type it stops at) but further end records, and no extended
// segment address record (type 02) names a segment other than 0, whose data
// the reader would put at the wrong addresses. Text after the end stays
// allowed. False with the reason, naming the line, otherwise.
[[nodiscard]] bool checkHexReadWhole(const std::string& text, std::string& reason);

}  // namespace burnet
