#pragma once
// The programmer's pins wired straight to an emulated chip, on the
// programmer's own virtual clock: a wait advances the clock, and every pin
// change reaches the chip with the time it happened.

#include <cstdint>
#include <optional>

#include "firmware/core/ProgrammerCore.h"
#include "platform/Clock.h"
#include "sim/EmulatedChip.h"

namespace burnet::sim {

class EmulatedPins final : public firmware::ProgrammerPins {
public:
    EmulatedPins(EmulatedChip& chip, burnet::VirtualClock& clock) : chip_(chip), clock_(clock) {}

    void setVdd(bool on) override;
    void setMclr(firmware::Mclr level) override;
    void setClock(bool high) override;
    void driveData(bool high) override;
    void releaseData() override;
    bool readData() override { return chip_.dataLine(); }
    void waitUs(uint16_t us) override { clock_.advanceNs(uint64_t{us} * 1000u); }
    void waitMs(uint16_t ms) override { clock_.sleepMs(ms); }

private:
    void update();

    EmulatedChip& chip_;
    burnet::VirtualClock& clock_;
    bool vdd_ = false;
    firmware::Mclr mclr_ = firmware::Mclr::Gnd;
    bool clockLine_ = false;
    std::optional<bool> data_ = false;
};

// The level the chip's MCLR pin sees: nothing without supply.
MclrLevel mclrLevelOf(bool vdd, firmware::Mclr mclr);

}  // namespace burnet::sim
