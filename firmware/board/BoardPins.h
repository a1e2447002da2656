// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programming pins of the board (see docs/wiring.svg):
//   D8  (PB0)  clock to RB6
//   D9  (PB1)  data to and from RB7 (10 k pull-up on the board)
//   D4  (PD4)  high: chip supply Vdd on
//   D5  (PD5)  high: MCLR to the programming voltage (about 13 V)
//   D6  (PD6)  high: MCLR pulled to 0 V
//   D13 (PB5)  on-board LED, lit in programming mode
// With D5 and D6 low, MCLR follows Vdd through a resistor.

#include "firmware/core/ProgrammerCore.h"

namespace burnet {
namespace firmware {

class BoardPins final : public ProgrammerPins {
public:
    // Every line low, the supply off.
    void init();

    void setVdd(bool on) override;
    void setMclr(Mclr level) override;
    void setClock(bool high) override;
    void driveData(bool high) override;
    void releaseData() override;
    bool readData() override;
    void waitUs(uint16_t us) override;
    void waitMs(uint16_t ms) override;

    void setLed(bool on);
};

}  // namespace firmware
}  // namespace burnet
