// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An adapter with its lines as pins in front of an emulated chip: every set
// reaches the chip at once, stamped with the clock's time. The emulated
// printer-port adapter decodes its bytes into these pins; a test may drive
// them straight, as an adapter without a printer port would.

#include <optional>

#include "platform/Clock.h"
#include "platform/LinePins.h"
#include "sim/EmulatedChip.h"

namespace burnet::sim {

class EmulatedLinePins final : public burnet::LinePins {
public:
    EmulatedLinePins(EmulatedChip& chip, burnet::Clock& clock) : chip_(chip), clock_(clock) {}

    void set(const burnet::PinLevels& levels) override;
    bool readData() override { return chip_.dataLine(); }

    // Every output at once, as one printer-port byte gives them.
    void setAll(MclrLevel mclr, bool clock, burnet::DataDrive data);

private:
    void update();

    EmulatedChip& chip_;
    burnet::Clock& clock_;
    MclrLevel mclr_ = MclrLevel::Gnd;
    bool clockLine_ = false;
    burnet::DataDrive data_ = burnet::DataDrive::Low;
    bool vdd_ = true;  // unless switched off, the adapter powers the chip
};

MclrLevel mclrLevelOf(burnet::MclrDrive level);
// The level the host drives, std::nullopt when it releases the line.
std::optional<bool> hostDataOf(burnet::DataDrive data);

}  // namespace burnet::sim
