// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer-port adapter as pins: each set is one read-modify-write of the
// data register (a new MCLR level is its wiring pattern, written whole), and
// the data line is read from the status input the wiring names.

#include "link/WiringSetup.h"
#include "platform/LinePins.h"
#include "platform/PortIo.h"

namespace burnet {

class PrinterPortPins final : public LinePins {
public:
    // The wiring is read at every set, so that a change to it counts at once.
    PrinterPortPins(PortIo& port, const WiringSetup& wiring) : port_(port), wiring_(wiring) {}

    void set(const PinLevels& levels) override;
    bool readData() override { return decodeDataBit(wiring_, port_.readStatus()); }
    std::string takeFault() override { return port_.takeFault(); }

private:
    PortIo& port_;
    const WiringSetup& wiring_;
};

// The data-register byte of the wiring's pattern for an MCLR level.
uint8_t mclrPattern(const WiringSetup& wiring, MclrDrive level);

}  // namespace burnet
