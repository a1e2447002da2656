// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ConfigWordControls.h"

#include "chip/ConfigWordRules.h"

namespace burnet {

namespace {

constexpr FuseControl kBoxesInOrder[] = {FuseControl::CP, FuseControl::PWRTE, FuseControl::WDTE};
constexpr FuseControl kRadiosInOrder[] = {FuseControl::LP, FuseControl::XT, FuseControl::HS,
                                          FuseControl::RC};

}  // namespace

void syncConfigWord(MemoryImage& image, UserInterface& ui) {
    const int device = ui.selectedDevice();
    const ConfigWord word = normaliseConfigWord(device, readConfigWord(image));
    storeConfigWord(image, word);
    for (const FuseControl control : kBoxesInOrder) {
        ui.setFuseChecked(control, fuseShownChecked(device, word.low, control));
    }
    for (const FuseControl control : kRadiosInOrder) {
        ui.setFuseChecked(control, fuseShownChecked(device, word.low, control));
    }
}

void fuseClicked(MemoryImage& image, UserInterface& ui, FuseControl control) {
    bool checked = true;
    if (isRadio(control)) {
        for (const FuseControl radio : kRadiosInOrder) {
            ui.setFuseChecked(radio, radio == control);
        }
    } else {
        checked = ui.fuseChecked(control);
    }
    const int device = ui.selectedDevice();
    storeConfigWord(image, applyFuseClick(device, readConfigWord(image), control, checked));
    syncConfigWord(image, ui);
}

}  // namespace burnet
