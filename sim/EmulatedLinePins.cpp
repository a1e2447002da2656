// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/EmulatedLinePins.h"

namespace burnet::sim {

MclrLevel mclrLevelOf(burnet::MclrDrive level) {
    switch (level) {
        case burnet::MclrDrive::Vcc: return MclrLevel::Vcc;
        case burnet::MclrDrive::Vpp: return MclrLevel::Vpp;
        case burnet::MclrDrive::Gnd: break;
    }
    return MclrLevel::Gnd;
}

std::optional<bool> hostDataOf(burnet::DataDrive data) {
    switch (data) {
        case burnet::DataDrive::High: return true;
        case burnet::DataDrive::Released: return std::nullopt;
        case burnet::DataDrive::Low: break;
    }
    return false;
}

void EmulatedLinePins::set(const burnet::PinLevels& levels) {
    if (levels.mclr) {
        mclr_ = mclrLevelOf(*levels.mclr);
        clockLine_ = false;
        data_ = burnet::DataDrive::Low;
    }
    if (levels.clock) {
        clockLine_ = *levels.clock;
    }
    if (levels.data) {
        data_ = *levels.data;
    }
    if (levels.vdd) {
        vdd_ = *levels.vdd;
    }
    update();
}

void EmulatedLinePins::setAll(MclrLevel mclr, bool clock, burnet::DataDrive data) {
    mclr_ = mclr;
    clockLine_ = clock;
    data_ = data;
    update();
}

void EmulatedLinePins::update() {
    // Without supply the chip's MCLR pin sees nothing.
    chip_.setPins(vdd_ ? mclr_ : MclrLevel::Gnd, clockLine_, hostDataOf(data_), clock_.nowNs());
}

}  // namespace burnet::sim
