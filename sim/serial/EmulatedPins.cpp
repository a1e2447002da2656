// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/serial/EmulatedPins.h"

namespace burnet::sim {

MclrLevel mclrLevelOf(bool vdd, firmware::Mclr mclr) {
    if (!vdd) {
        return MclrLevel::Gnd;
    }
    switch (mclr) {
        case firmware::Mclr::Vpp: return MclrLevel::Vpp;
        case firmware::Mclr::Vdd: return MclrLevel::Vcc;
        case firmware::Mclr::Gnd: break;
    }
    return MclrLevel::Gnd;
}

void EmulatedPins::setVdd(bool on) {
    vdd_ = on;
    update();
}

void EmulatedPins::setMclr(firmware::Mclr level) {
    mclr_ = level;
    update();
}

void EmulatedPins::setClock(bool high) {
    clockLine_ = high;
    update();
}

void EmulatedPins::driveData(bool high) {
    data_ = high;
    update();
}

void EmulatedPins::releaseData() {
    data_.reset();
    update();
}

void EmulatedPins::setPgm(firmware::PgmPin pin) {
    chip_.setPgm(pin != firmware::PgmPin::None, clock_.nowNs());
}

void EmulatedPins::setVppMode(firmware::VppMode mode) {
    uint16_t mv = 13000;
    switch (mode) {
        case firmware::VppMode::Volts9: mv = 9000; break;
        case firmware::VppMode::Volts11: mv = 11000; break;
        case firmware::VppMode::LowVoltage:
        case firmware::VppMode::Key: mv = 0; break;
        case firmware::VppMode::Volts13: break;
    }
    chip_.setVppMv(mv, clock_.nowNs());
}

// In ticks of the clock, rounded up: never shorter than asked.
void EmulatedPins::waitUs(uint16_t us) {
    const uint64_t ticks = (uint64_t{us} * 1000u + burnet::kTickNs - 1) / burnet::kTickNs;
    for (uint64_t i = 0; i < ticks; ++i) {
        clock_.tick();
    }
}

void EmulatedPins::update() {
    chip_.setPins(mclrLevelOf(vdd_, mclr_), clockLine_, data_, clock_.nowNs());
}

}  // namespace burnet::sim
