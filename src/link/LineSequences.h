// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five primitives as pin sequences, for any adapter that offers its lines
// as LinePins: MCLR through Vcc and GND to Vpp, commands of 6 clocks, data
// words of 16, least significant bit first, each half clock one tick of the
// link's clock. A fault the adapter reports fails the operation as a port
// that cannot be opened does.

#include <cstdint>

#include "link/LinkState.h"
#include "link/ProgrammerLink.h"
#include "platform/LinePins.h"

namespace burnet {

void pinsEnterProgramMode(LinkState& s, LinePins& pins, const MclrWaits& waits);
void pinsLeaveProgramMode(LinkState& s, LinePins& pins);
void pinsSendCommand(LinkState& s, LinePins& pins, uint8_t command);
void pinsSendDataWord(LinkState& s, LinePins& pins, uint16_t word);
// The 14-bit word read, 0 to 0x3FFF.
int32_t pinsReadDataWord(LinkState& s, LinePins& pins);

}  // namespace burnet
