// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration word in words: what its fuses are set to on a device,
// and the --set list that changes them by the fuse controls' click rules.

#include <string>
#include <vector>

#include "chip/ConfigWordRules.h"
#include "chip/DeviceTable.h"

namespace burnet::cli {

// One control as the user would click it: a radio button, or a box's new state.
struct FuseSetting {
    FuseControl control;
    bool checked;      // ignored for the radio buttons
    uint8_t word = 0;  // which of the chip's configuration words the control is of
};

// Reads "osc=XT,wdte=off,pwrte=on,cp=off" (names and values in any case),
// the keys and values being the device's configuration fields, of any of its
// words; false with a one-line error naming the item it cannot read.
[[nodiscard]] bool parseFuseSettings(const std::string& text, std::vector<FuseSetting>& settings,
                                     std::string& error, int device = 1);

// The word normalised for the device, then each setting's click rule in
// order, then normalised again, as the fuse controls would leave it (the
// settings of the first word; the others are left out).
ConfigWord applyFuseSettings(int device, ConfigWord word, const std::vector<FuseSetting>& settings);

// The same for a later word of the chip (index 1 and up of its words): its
// settings alone, over its own fields.
uint16_t applyLaterWordSettings(const ChipConfigWord& word, uint8_t index, uint16_t value,
                                const std::vector<FuseSetting>& settings);

// The lines of a later word: its address and value, then its fields.
std::string describeLaterConfigWord(const ChipConfigWord& word, uint16_t value);

// Several lines: the word in hex for the device's name, then each of its
// configuration fields (on the classic chips oscillator, WDTE, PWRTE and
// CP), each flag on or off as the fuse controls show it.
std::string describeConfigWord(int device, const char* deviceName, ConfigWord word);

}  // namespace burnet::cli
