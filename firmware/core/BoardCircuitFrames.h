// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's frames of its own circuit (BoardFrames.h has the envelope):
//   'M'  measure. Payload: none. Reply "#M" and what the ADC reads on the
//        three dividers: "#MVPP 13.05 V, VDD 4.60 V, USB 4.95 V".
//   'H'  what the board has. Payload: none. Reply "#H" and its VPP modes:
//        "#H13V 11V 9V LVP".
//   'L'  static level, for the board test before a chip goes in. Payload:
//        one byte, the level:
//          0  everything off
//          1  VDD on (socket pin 14), MCLR, clock and data at 0 V
//          2  VDD and VPP on (MCLR, socket pin 4, at 13 V)
//          3  as 2, clock high (RB6, socket pin 12)
//          4  as 2, data high (RB7, socket pin 13)
//          5  VDD on, PGM high on RB4 (socket pin 10) and the ICSP header's pin 6
//          6  VDD on, PGM high on RB3 (socket pin 9) and the ICSP header's pin 6
//          7  low-voltage entry: VDD on, PGM high on RB4, MCLR at VDD, no pump
//          8  VDD and VPP on at 9 V (MCLR at 8.5-9.0 V)
//          9  VDD and VPP on at 11 V (MCLR at 10.5-11.5 V)
//        Reply "#L", the level, a space and the readings as for 'M'. A level
//        with VPP is refused while VPP does not fit, with the fault text
//        ("#L?the programmer board measures VPP ..."), and every level while
//        the board is in programming mode ("#L?").
// A level stays until the next 'L' frame; like programming mode it ends by
// itself when no frame has come for a while (the board's firmware).

#include <stdint.h>

#include "firmware/core/BoardFrames.h"
#include "firmware/core/SupplyWatch.h"

namespace burnet {
namespace firmware {

class ProgrammerCore;
class ProgrammerPins;

const uint8_t kLevelOff = 0;
const uint8_t kLevelVdd = 1;
const uint8_t kLevelVpp = 2;
const uint8_t kLevelClock = 3;
const uint8_t kLevelData = 4;
const uint8_t kLevelPgmRb4 = 5;
const uint8_t kLevelPgmRb3 = 6;
const uint8_t kLevelLowVoltage = 7;
const uint8_t kLevel9V = 8;
const uint8_t kLevel11V = 9;

class BoardCircuitFrames final : public BoardFrameHandler {
public:
    BoardCircuitFrames(ProgrammerCore& core, ProgrammerPins& pins, SupplyMonitor& supplies)
        : core_(core), pins_(pins), supplies_(supplies) {}

    bool handle(uint8_t letter, const uint8_t* payload, uint8_t length, BoardLine& line) override;

    // A level other than 0 is set.
    bool levelOn() const { return level_ != kLevelOff; }
    // Back to level 0: VPP off, then VDD.
    void allOff();
    // Programming mode has taken the pins over (it starts from everything
    // off and leaves everything off): no level is set any more.
    void forgetLevel() { level_ = kLevelOff; }

private:
    void measure(BoardLine& line);
    bool setLevel(uint8_t level, BoardLine& line);
    bool setSecondBoardLevel(uint8_t level, BoardLine& line);
    bool refuseUnlessVppFits(const VppWindow& window, BoardLine& line);

    ProgrammerCore& core_;
    ProgrammerPins& pins_;
    SupplyMonitor& supplies_;
    uint8_t level_ = kLevelOff;
};

}  // namespace firmware
}  // namespace burnet
