// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer-port programming adapter in front of an emulated chip. Each
// data-register byte is decoded into the adapter's pins: clock and data by the
// printer port's line bits, the MCLR level from its own MCLR bits only, by its
// wiring. The status register shows the data line on the wired input.

#include <cstdint>
#include <optional>

#include "platform/Clock.h"
#include "platform/PortIo.h"
#include "sim/EmulatedChip.h"
#include "sim/EmulatedLinePins.h"

namespace burnet::sim {

// The adapter's own wiring; the defaults match the default WiringSetup.
struct AdapterWiring {
    uint8_t mclrMask = 0x06;  // the data-register bits that set MCLR
    uint8_t mclrVcc = 0x00, mclrGnd = 0x04, mclrVpp = 0x06;
    uint8_t dataInMask = 0x20;   // the status bit that carries the data line
    bool dataInInverted = true;  // the bit reads 1 when the line is low
};

// The MCLR level a data-register byte selects; a pattern the wiring does not
// know leaves MCLR on GND.
MclrLevel decodeMclr(const AdapterWiring& wiring, uint8_t byte);

class EmulatedAdapter final : public burnet::PortIo {
public:
    EmulatedAdapter(EmulatedChip& chip, burnet::Clock& clock, AdapterWiring wiring = {});

    // The last byte written (0 at start).
    uint8_t readData() override { return data_; }
    // Every write gives the chip its pins, stamped with the clock's time.
    void writeData(uint8_t value) override;
    uint8_t readStatus() override;

    // A test wire to Vcc (true) or GND (false) on the data line; nullopt removes it.
    void tieDataLine(std::optional<bool> level);
    void setWiring(AdapterWiring wiring);
    const AdapterWiring& wiring() const { return wiring_; }
    EmulatedChip& chip() { return chip_; }

private:
    void drive();

    EmulatedChip& chip_;
    burnet::Clock& clock_;
    AdapterWiring wiring_;
    EmulatedLinePins pins_;
    uint8_t data_ = 0;
};

}  // namespace burnet::sim
