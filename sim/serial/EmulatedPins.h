// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programmer's pins wired straight to an emulated chip, on the
// programmer's own clock (a virtual one, so that a wait only advances it):
// every pin change reaches the chip with the time it happened.

#include <cstdint>
#include <optional>

#include "firmware/core/ProgrammerCore.h"
#include "platform/Clock.h"
#include "sim/EmulatedChip.h"

namespace burnet::sim {

class EmulatedPins final : public firmware::ProgrammerPins {
public:
    EmulatedPins(EmulatedChip& chip, burnet::Clock& clock) : chip_(chip), clock_(clock) {}

    void setVdd(bool on) override;
    void setMclr(firmware::Mclr level) override;
    void setClock(bool high) override;
    void driveData(bool high) override;
    void releaseData() override;
    bool readData() override { return chip_.dataLine(); }
    void waitUs(uint16_t us) override;
    void waitMs(uint16_t ms) override { clock_.sleepMs(ms); }
    // The chip in the socket has its PGM pin, wherever the profile puts it.
    void setPgm(firmware::PgmPin pin) override;
    // The chip sees the mode's VPP on MCLR (13, 11 or 9 V; none at low voltage).
    void setVppMode(firmware::VppMode mode) override;

private:
    void update();

    EmulatedChip& chip_;
    burnet::Clock& clock_;
    bool vdd_ = false;
    firmware::Mclr mclr_ = firmware::Mclr::Gnd;
    bool clockLine_ = false;
    std::optional<bool> data_ = false;
};

// The level the chip's MCLR pin sees: nothing without supply.
MclrLevel mclrLevelOf(bool vdd, firmware::Mclr mclr);

}  // namespace burnet::sim
