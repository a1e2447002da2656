// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board measures its own supplies before a chip sees them: VPP (the 13 V
// for MCLR) and the socket's VDD. Programming mode is entered only with VPP
// within 12.5-13.5 V and VDD at 4.5 V or more; otherwise the board says what
// it measures in a fault line ('#', 'F', the text, LF CR), e.g.
//   #Fthe programmer board measures VPP 11.2 V (12.5-13.5 V needed)

#include <stdint.h>

#include "firmware/core/BoardFrames.h"

namespace burnet {
namespace firmware {

class ProgrammerPins;

const uint16_t kVppMinMv = 12500;
const uint16_t kVppMaxMv = 13500;
const uint16_t kVddMinMv = 4500;
// How long the pump may take to bring VPP up, after the supply's power-up
// wait, and how often it is looked at meanwhile.
const uint16_t kSupplyWaitMs = 200;
const uint16_t kSupplyStepMs = 10;

// The board's ADC readings, in mV on the measured lines.
class SupplyMonitor {
public:
    virtual uint16_t vppMv() = 0;
    virtual uint16_t vddMv() = 0;

protected:
    ~SupplyMonitor() {}
};

bool vppFits(uint16_t mv);
bool vddFits(uint16_t mv);

// Waits until both supplies fit, for at most kSupplyWaitMs; the last
// readings stay in vppMv and vddMv.
// Without withVdd only VPP is awaited: the socket's supply is still off.
bool awaitSupplies(SupplyMonitor& monitor, ProgrammerPins& pins, uint16_t& vppMv, uint16_t& vddMv,
                   bool withVdd = true);
// The same, with the fault line sent when they do not fit.
bool suppliesReady(SupplyMonitor& monitor, ProgrammerPins& pins, ReplySink& sink,
                   bool withVdd = true);

// "VPP 13.05 V, VDD 4.60 V"
void describeSupplies(BoardLine& line, uint16_t vppMv, uint16_t vddMv);
// The fault text for the first supply that does not fit.
void describeRefusal(BoardLine& line, uint16_t vppMv, uint16_t vddMv);

}  // namespace firmware
}  // namespace burnet
