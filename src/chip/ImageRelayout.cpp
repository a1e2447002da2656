// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ImageRelayout.h"

#include <algorithm>

#include "platform/UserInterface.h"

namespace burnet {

void relayImage(MemoryImage& image, const ImageLayout& from, const ImageLayout& to) {
    if (from == to) {
        return;
    }
    const auto before = image.snapshot();
    for (size_t i = 0; i < MemoryImage::size(); ++i) {
        image.put(i, 0x00);
    }
    auto copy = [&](size_t source, size_t target, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            image.put(target + i, before[source + i]);
        }
    };
    copy(from.codeOffset(0), to.codeOffset(0), 2 * size_t{std::min(from.codeSlots, to.codeSlots)});
    // Configuration memory by its place past each layout's own base.
    copy(from.configOffset(from.configBase), to.configOffset(to.configBase),
         2 * size_t{kConfigWords});
    copy(from.dataOffset(0), to.dataOffset(0), std::min(from.dataCells, to.dataCells));
}

void adoptSelectedLayout(State& s) {
    const ImageLayout& wanted = deviceRow(s.devices, s.ui->selectedDevice()).layout;
    relayImage(s.image, s.imageLayout, wanted);
    s.imageLayout = wanted;
    s.imageDevice = s.ui->selectedDevice();
}

}  // namespace burnet
