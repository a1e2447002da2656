// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration word in words: what its fuses are set to on a device,
// and the --set list that changes them by the fuse controls' click rules.

#include <string>
#include <vector>

#include "chip/ConfigWordRules.h"

namespace burnet::cli {

// One control as the user would click it: a radio button, or a box's new state.
struct FuseSetting {
    FuseControl control;
    bool checked;  // ignored for the radio buttons
};

// Reads "osc=XT,wdte=off,pwrte=on,cp=off" (names and values in any case),
// the keys and values being the device's configuration fields; false with a
// one-line error naming the item it cannot read.
[[nodiscard]] bool parseFuseSettings(const std::string& text, std::vector<FuseSetting>& settings,
                                     std::string& error, int device = 1);

// The word normalised for the device, then each setting's click rule in
// order, then normalised again, as the fuse controls would leave it.
ConfigWord applyFuseSettings(int device, ConfigWord word, const std::vector<FuseSetting>& settings);

// Several lines: the word in hex for the device's name, then each of its
// configuration fields (on the classic chips oscillator, WDTE, PWRTE and
// CP), each flag on or off as the fuse controls show it.
std::string describeConfigWord(int device, const char* deviceName, ConfigWord word);

}  // namespace burnet::cli
