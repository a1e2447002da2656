// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programming pins of the board (BoardPinMap.h, docs/board):
//   D8  (PB0)  clock to RB6
//   D9  (PB1)  data to and from RB7 (10 k pull-up to the socket's VDD)
//   D4  (PD4)  high: the socket's VDD on; the VPP pump runs meanwhile
//              (and, for an entry with VPP first, from just before)
//   D2  (PD2)  high: MCLR to the programming voltage (VPP)
//   D3  (PD3)  high: MCLR pulled to 0 V
//   D6, D5     the pump's two phases (timer 0: OC0A, OC0B)
//   D7  (PD7)  RB4/PGM (socket pin 10): low for high-voltage entry, high for LVP
//   D10 (PB2)  high: VPP about 9 V
//   A3  (PC3)  output low: VPP about 13 V; an input: about 11 V (D10 low)
//   D11 (PB3)  RB3/PGM (socket pin 9), as D7
//   D12 (PB4)  PGM on the ICSP header's pin 6: follows the chip's PGM pin
//   D13 (PB5)  on-board LED, lit in programming mode
// With D2 and D3 low, MCLR rests at 0 V on its pull-down.

#include "firmware/core/ProgrammerCore.h"

namespace burnet {
namespace firmware {

// Between one MCLR stage going off and the other coming on: the board's
// netlist in ngspice shows the high side let go within 4 us.
const uint16_t kDeadTimeUs = 20;
// Between the pull-down going off and the high side coming on.
const uint16_t kPullDownReleaseUs = 2;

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
    void raiseVppAlone() override;
    void setVppMode(VppMode mode) override;
    void setPgm(PgmPin pin) override;
    void clockOut(uint16_t value, uint8_t count) override;
    uint16_t clockInWord() override;

    void setLed(bool on);
    // VPP off, MCLR to 0 V, then VDD and the pump off, from whatever state
    // the pins are in; plain port writes, for an interrupt.
    static void makeSafe();

private:
    bool lowVoltage_ = false;
};

}  // namespace firmware
}  // namespace burnet
