// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration word (word 0x2007, image bytes configOffset(0x2007) and
// the next) and the fuse controls that show it. Pure rules over the device
// index and the two bytes, read from the device's profile (its configuration
// fields); the window side only reads the device and the clicked box and
// sets the controls.
//
// Normalising: the bits no field holds are kept at 1, and a field whose
// click changes only some of its bits (the F parts' protection over bits
// 4-13) has the others follow the lowest of those. So on the 16C84 bits 5-13
// are held at 1; on the F parts bits 4-13 are one code-protection field, all
// 0 or all 1, that follows bit 4; bits 0-4 never change on those chips.

#include <cstdint>

#include "chip/ChipProfile.h"
#include "chip/MemoryImage.h"
#include "platform/UserInterface.h"

namespace burnet {

struct ConfigWord {
    uint8_t high = 0;  // bits 8-13 in its low six bits
    uint8_t low = 0;

    uint16_t value() const { return static_cast<uint16_t>(high * 256u + low); }
    bool operator==(const ConfigWord&) const = default;
};

// The word at the configuration word's place in the classic layout, or in
// the layout given.
ConfigWord readConfigWord(const MemoryImage& image);
void storeConfigWord(MemoryImage& image, ConfigWord word);
ConfigWord readConfigWord(const MemoryImage& image, const ImageLayout& layout);
void storeConfigWord(MemoryImage& image, const ImageLayout& layout, ConfigWord word);

// The word as the device holds it.
ConfigWord normaliseConfigWord(int device, ConfigWord word);

// The same rules over the fields of any one configuration word of a chip
// (the second word of a chip that has two): the word normalised, its
// calibration bits kept as they stand; whether a control shows checked; a
// control's click.
uint16_t normaliseWordValue(const ConfigWordFields& config, uint16_t value,
                            uint16_t calibration = 0);
bool controlShownChecked(const ConfigWordFields& config, uint16_t value, FuseControl control);
uint16_t applyControl(const ConfigWordFields& config, uint16_t value, FuseControl control,
                      bool checked);

// Whether a control shows checked for a word. A checked box always means the
// feature is on, whatever the device's polarity; a radio button is checked
// when its field holds its value.
bool fuseShownChecked(int device, ConfigWord word, FuseControl control);
// The same from the low byte alone, for the chips whose controls all sit there.
bool fuseShownChecked(int device, uint8_t low, FuseControl control);

// The rule of one control, checked being the box's state after the click
// (ignored for the radio buttons): the control's field set to its value, or
// to on or off. Only the field's click bits change; normalising follows.
ConfigWord applyFuseClick(int device, ConfigWord word, FuseControl control, bool checked);

// The classic chips' click rules under their controls' names.
ConfigWord clickLP(ConfigWord word);
ConfigWord clickXT(ConfigWord word);
ConfigWord clickHS(ConfigWord word);
ConfigWord clickRC(ConfigWord word);
ConfigWord clickWDTE(ConfigWord word, bool checked);
ConfigWord clickPWRTE(int device, ConfigWord word, bool checked);
ConfigWord clickCP(int device, ConfigWord word, bool checked);

// Whether the control is a radio button (one value of a choice field) on the device.
bool isRadio(int device, FuseControl control);
// The classic chips' controls LP, XT, HS and RC.
bool isRadio(FuseControl control);

// How many fuse controls the device offers.
int fuseControlCount(int device);

}  // namespace burnet
