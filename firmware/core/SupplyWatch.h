// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board measures its own supplies before a chip sees them: VPP (the 13 V
// or 9 V for MCLR), the socket's VDD and the Nano's 5V pin (USB behind the
// Nano's Schottky). Programming mode is entered only with VPP within its
// window (the circuit's corners widened by the measurement's error: the
// board notes), VDD at 4.5 V or more and the 5V pin at what a 4.75 V port
// gives or more, and both supplies are measured again once MCLR and the
// chip's load are on; otherwise the board says what it measures in a fault
// line ('#', 'F', the text, LF CR), e.g.
//   #Fthe programmer board measures VPP 11.2 V (12.9-13.4 V needed)

#include <stdint.h>

#include "firmware/core/BoardFrames.h"

namespace burnet {
namespace firmware {

class ProgrammerPins;
enum class VppMode : uint8_t;

struct VppWindow {
    uint16_t minMv;
    uint16_t maxMv;
};
// A0 806-841, 541-565 and 672-702: the rail's readings at the circuit's
// corners, widened by the measurement's error (the board notes).
const VppWindow kVpp13V = {12874, 13433};
const VppWindow kVpp9V = {8641, 9024};
const VppWindow kVpp11V = {10733, 11212};
// Low-voltage mode: the pump runs for VDD with the clamp at 9 V, and MCLR
// never sees it.
const VppWindow kNoVpp = {0, 9008};
const uint16_t kVddMinMv = 4500;
// The 5V pin's reading of a port at 4.75 V, at the worst corner (A2 822):
// below it the board may not hold its windows.
const uint16_t kUsbMinMv = 4406;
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
// The window of a high-voltage mode (kNoVpp for the low-voltage one).
const VppWindow& vppWindowOf(VppMode mode);
bool vddFits(uint16_t mv);

// Waits until both supplies fit, for at most kSupplyWaitMs; the last
// readings stay in vppMv and vddMv.
// Without withVdd only VPP is awaited: the socket's supply is still off.
bool awaitSupplies(SupplyMonitor& monitor, ProgrammerPins& pins, uint16_t& vppMv, uint16_t& vddMv,
                   bool withVdd = true, const VppWindow& window = kVpp13V);
// The same, with the fault line sent when they do not fit.
bool suppliesReady(SupplyMonitor& monitor, ProgrammerPins& pins, ReplySink& sink,
                   bool withVdd = true, const VppWindow& window = kVpp13V);
// The 5V pin's voltage, with the fault line when it is too low:
//   #Fthe programmer board measures 4.38 V on the Nano's 5V pin, below ...
bool usbReady(SupplyMonitor& monitor, ReplySink& sink);

// "VPP 13.05 V, VDD 4.60 V"
void describeSupplies(BoardLine& line, uint16_t vppMv, uint16_t vddMv);
// ", USB 4.98 V" (the 5V pin)
void describeUsb(BoardLine& line, uint16_t usbMv);
// The fault text for the first supply that does not fit.
void describeRefusal(BoardLine& line, uint16_t vppMv, uint16_t vddMv,
                     const VppWindow& window = kVpp13V);

}  // namespace firmware
}  // namespace burnet
