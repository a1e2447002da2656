// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a chip that does not fit the printer-port adapter's 18-pin socket is
// wired to the socket's programming lines: a pin list and a picture of the
// chip, for the wiring wizard to show before its questions.

#include <string>

namespace burnet {

// The wiring of a chip of an 8-, 14- or 20-pin DIP (chipName as "PIC 12F675")
// to the socket's MCLR, VDD, VSS, data (RB7) and clock (RB6) pins; empty for
// an 18-pin chip, which sits in the socket, and for a package without a
// picture here.
std::string packageWiringText(const std::string& chipName, unsigned pins);

// What the picture's outline begins with: a box text that holds it is shown
// with its lines as they are, in a fixed-width font.
inline constexpr char kChipOutlineMark[] = "+---u---+";

}  // namespace burnet
