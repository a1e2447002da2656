// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board measures its own supplies before a chip sees them: VPP (the 13 V
// or 9 V for MCLR), the socket's VDD and the USB port's 5 V. Programming
// mode is entered only with VPP within its window (12.5-13.5 V, 8.5-9.0 V,
// or no more than 6 V in low-voltage mode, where none is made), VDD at 4.5 V
// or more and USB at 4.75 V or more, and both supplies are measured again
// once MCLR and the chip's load are on; otherwise the board says what it
// measures in a fault line ('#', 'F', the text, LF CR), e.g.
//   #Fthe programmer board measures VPP 11.2 V (12.5-13.5 V needed)

#include <stdint.h>

#include "firmware/core/BoardFrames.h"

namespace burnet {
namespace firmware {

class ProgrammerPins;

struct VppWindow {
    uint16_t minMv;
    uint16_t maxMv;
};
const VppWindow kVpp13V = {12500, 13500};
const VppWindow kVpp9V = {8500, 9000};
// Low-voltage mode: the pump stands, its rail rests below the Nano's 5 V.
const VppWindow kNoVpp = {0, 6000};
const uint16_t kVddMinMv = 4500;
// Below this on the USB port the socket's VDD may fall under 4.5 V under
// the chip's load (the Nano's diode and the board's switch).
const uint16_t kUsbMinMv = 4750;
// How long the pump may take to bring VPP up, after the supply's power-up
// wait, and how often it is looked at meanwhile.
const uint16_t kSupplyWaitMs = 200;
const uint16_t kSupplyStepMs = 10;

// The board's ADC readings, in mV on the measured lines.
class SupplyMonitor {
public:
    virtual uint16_t vppMv() = 0;
    virtual uint16_t vddMv() = 0;
    virtual uint16_t usbMv() = 0;

protected:
    ~SupplyMonitor() {}
};

bool vppFits(uint16_t mv, const VppWindow& window = kVpp13V);
bool vddFits(uint16_t mv);

// Waits until both supplies fit, for at most kSupplyWaitMs; the last
// readings stay in vppMv and vddMv.
// Without withVdd only VPP is awaited: the socket's supply is still off.
bool awaitSupplies(SupplyMonitor& monitor, ProgrammerPins& pins, uint16_t& vppMv, uint16_t& vddMv,
                   bool withVdd = true, const VppWindow& window = kVpp13V);
// The same, with the fault line sent when they do not fit.
bool suppliesReady(SupplyMonitor& monitor, ProgrammerPins& pins, ReplySink& sink,
                   bool withVdd = true, const VppWindow& window = kVpp13V);
// The USB port's voltage, with the fault line when it is too low:
//   #Fthe programmer board measures USB 4.61 V (4.75 V or more needed): ...
bool usbReady(SupplyMonitor& monitor, ReplySink& sink);

// "VPP 13.05 V, VDD 4.60 V"
void describeSupplies(BoardLine& line, uint16_t vppMv, uint16_t vddMv);
// ", USB 4.98 V"
void describeUsb(BoardLine& line, uint16_t usbMv);
// The fault text for the first supply that does not fit.
void describeRefusal(BoardLine& line, uint16_t vppMv, uint16_t vddMv,
                     const VppWindow& window = kVpp13V);

}  // namespace firmware
}  // namespace burnet
