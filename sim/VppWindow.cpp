// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip's check of the voltage on MCLR: a chip raised to a VPP
// outside its own VIHH may not enter programming mode on real silicon, or
// may be harmed (the enhanced mid-range above 9 V), so a test must see it.
#include <cstdio>

#include "sim/EmulatedChip.h"
#include "sim/families/EnhancedChip.h"

namespace burnet::sim {

void EmulatedChip::setVppMv(uint16_t mv, uint64_t ns) {
    if (enhanced_) {
        enhanced_->setVppMv(mv);
        return;
    }
    if (mv == vppMv_) {
        return;
    }
    vppMv_ = mv;
    checkVppWindow(ns);
}

uint16_t EmulatedChip::vppMv() const {
    return enhanced_ ? enhanced_->vppMv() : vppMv_;
}

void EmulatedChip::checkVppWindow(uint64_t ns) {
    if (mclr_ != MclrLevel::Vpp || vppMv_ == 0) {
        return;
    }
    const SourcedRange& window = chipFacts(kind_).vpp;
    if (window.maxMv == 0 || (vppMv_ >= window.minMv && vppMv_ <= window.maxMv)) {
        return;
    }
    char text[120];
    std::snprintf(text, sizeof text, "MCLR at %u mV, outside the chip's VIHH of %u-%u mV",
                  static_cast<unsigned>(vppMv_), static_cast<unsigned>(window.minMv),
                  static_cast<unsigned>(window.maxMv));
    record(ns, text);
}

}  // namespace burnet::sim
