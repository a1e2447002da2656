// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ConfigWordControls.h"

#include "chip/ConfigWordRules.h"
#include "chip/DeviceTable.h"

namespace burnet {

void syncConfigWord(MemoryImage& image, UserInterface& ui) {
    const int device = ui.selectedDevice();
    const ImageLayout& layout = imageLayout(device);
    const ConfigWord word = normaliseConfigWord(device, readConfigWord(image, layout));
    storeConfigWord(image, layout, word);
    for (const uint8_t control : configWordFields(device).syncOrder) {
        ui.setFuseChecked(control, fuseShownChecked(device, word, control));
    }
}

void fuseClicked(MemoryImage& image, UserInterface& ui, FuseControl control) {
    const int device = ui.selectedDevice();
    const ConfigWordFields& config = configWordFields(device);
    bool checked = true;
    if (isRadio(device, control)) {
        // The clicked radio button is marked and the others of its field cleared.
        const uint8_t field = config.controls[static_cast<size_t>(control)].field;
        for (size_t i = 0; i < config.controls.size(); ++i) {
            if (config.controls[i].field == field) {
                ui.setFuseChecked(static_cast<FuseControl>(i), static_cast<int>(i) == control);
            }
        }
    } else {
        checked = ui.fuseChecked(control);
    }
    const ImageLayout& layout = imageLayout(device);
    storeConfigWord(image, layout,
                    applyFuseClick(device, readConfigWord(image, layout), control, checked));
    syncConfigWord(image, ui);
}

}  // namespace burnet
