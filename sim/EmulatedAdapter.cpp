// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/EmulatedAdapter.h"

#include "platform/PrinterPortLines.h"

namespace burnet::sim {

MclrLevel decodeMclr(const AdapterWiring& wiring, uint8_t byte) {
    const uint8_t m = wiring.mclrMask;
    const uint8_t bits = byte & m;
    // A pattern the wiring does not know leaves MCLR on GND.
    if (bits == (wiring.mclrVpp & m)) {
        return MclrLevel::Vpp;
    }
    if (bits == (wiring.mclrVcc & m)) {
        return MclrLevel::Vcc;
    }
    return MclrLevel::Gnd;
}

EmulatedAdapter::EmulatedAdapter(EmulatedChip& chip, burnet::Clock& clock, AdapterWiring wiring)
    : chip_(chip), clock_(clock), wiring_(wiring), pins_(chip, clock) {}

void EmulatedAdapter::writeData(uint8_t value) {
    data_ = value;
    drive();
}

void EmulatedAdapter::drive() {
    pins_.setAll(decodeMclr(wiring_, data_), burnet::clockOf(data_), burnet::dataOf(data_));
}

uint8_t EmulatedAdapter::readStatus() {
    const bool bit = pins_.readData() != wiring_.dataInInverted;
    return bit ? wiring_.dataInMask : 0;
}

void EmulatedAdapter::tieDataLine(std::optional<bool> level) {
    chip_.tieDataLine(level, clock_.nowNs());
}

void EmulatedAdapter::setWiring(AdapterWiring wiring) {
    wiring_ = wiring;
    drive();
}

}  // namespace burnet::sim
