// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration word (word 0x2007, image bytes 0x80E and 0x80F) and the
// fuse controls that show it. Pure rules over the device index and the two
// bytes; the window side only reads the device and the clicked box and sets
// the seven controls.
//
// Bits 0-1 oscillator (LP, XT, HS, RC), bit 2 WDTE (1 = on); the rest as the
// device's row says (ConfigWordLayout). On the 16C84 bit 3 PWRTE is 1 = on,
// bit 4 CP is 0 = protected and bits 5-13 are held at 1. On the F parts PWRTE
// is 0 = on and bits 4-13 are one code-protection field, all 0 or all 1, that
// follows bit 4.

#include <cstdint>

#include "chip/MemoryImage.h"
#include "platform/UserInterface.h"

namespace burnet {

struct ConfigWord {
    uint8_t high = 0;  // bits 8-13 in its low six bits
    uint8_t low = 0;

    uint16_t value() const { return static_cast<uint16_t>(high * 256u + low); }
    bool operator==(const ConfigWord&) const = default;
};

ConfigWord readConfigWord(const MemoryImage& image);
void storeConfigWord(MemoryImage& image, ConfigWord word);

// The word as the device holds it; bits 0-4 never change.
ConfigWord normaliseConfigWord(int device, ConfigWord word);

// Whether a control shows checked for a word's low byte. A checked box always
// means the feature is on, whatever the device's polarity.
bool fuseShownChecked(int device, uint8_t low, FuseControl control);

// The click rules, one per control; checked is the box's state after the
// click. Each changes only the low byte; normalising follows.
ConfigWord clickLP(ConfigWord word);
ConfigWord clickXT(ConfigWord word);
ConfigWord clickHS(ConfigWord word);
ConfigWord clickRC(ConfigWord word);
ConfigWord clickWDTE(ConfigWord word, bool checked);
ConfigWord clickPWRTE(int device, ConfigWord word, bool checked);
ConfigWord clickCP(int device, ConfigWord word, bool checked);

// The rule of one control (checked is ignored for the radio buttons).
ConfigWord applyFuseClick(int device, ConfigWord word, FuseControl control, bool checked);

inline bool isRadio(FuseControl control) {
    return control == FuseControl::LP || control == FuseControl::XT || control == FuseControl::HS ||
           control == FuseControl::RC;
}

}  // namespace burnet
