#include "sim/EmulatedAdapter.h"

namespace burnet::sim {

namespace {
constexpr uint8_t kClock = 0x01;
constexpr uint8_t kDrive = 0x20;
constexpr uint8_t kLevel = 0x08;
}  // namespace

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
    : chip_(chip), clock_(clock), wiring_(wiring) {}

void EmulatedAdapter::writeData(uint8_t value) {
    data_ = value;
    drive();
}

void EmulatedAdapter::drive() {
    std::optional<bool> host;
    if ((data_ & kDrive) == 0) {
        host = false;
    } else if ((data_ & kLevel) != 0) {
        host = true;
    }
    chip_.setPins(decodeMclr(wiring_, data_), (data_ & kClock) != 0, host, clock_.nowNs());
}

uint8_t EmulatedAdapter::readStatus() {
    const bool bit = chip_.dataLine() != wiring_.dataInInverted;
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
