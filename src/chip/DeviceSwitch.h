// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A switch of the selected device that keeps what the image holds: the
// program words, data cells and configuration memory go to their places in
// the new chip's layout, the configuration word's settings to the new
// chip's fields of the same name. What the new chip has no place for is set
// aside and comes back on a switch back to the chip the image came from,
// until the next Load or Read (which clear it). Between the chips of the
// classic layout the word is kept and normalised as before.

#include <string>

#include "chip/Questions.h"
#include "chip/State.h"

namespace burnet {

// What a switch from the device the image follows to device `to` would
// lose or change, as the box asks it; empty when nothing would.
std::string deviceSwitchQuestion(const State& s, int to);

// Carries the switch out (the image then follows `to`).
void switchImageToDevice(State& s, int to);

// The configuration word of one device's fields as another's: each field's
// setting to the field of the same key (a choice by its value's name), a
// field the word's device lacks as the erased chip has it, but low-voltage
// programming off (it would take a pin from the program). Normalised for to.
uint16_t carryConfigWord(uint16_t word, int from, int to);

}  // namespace burnet
