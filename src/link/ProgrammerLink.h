#pragma once
// The five primitives all chip work is built from. Each chooses at every call
// between the printer-port line driver (portAddress 10 and above) and the
// serial programmer (below 10).

#include <cstdint>

#include "link/LinkState.h"

namespace burnet {

void enterProgramMode(LinkState& s);
void leaveProgramMode(LinkState& s);
void sendCommand(LinkState& s, uint8_t command);
void sendDataWord(LinkState& s, uint16_t word);
// The 14-bit word read; -1 after a serial failure (its box has been shown).
int32_t readDataWord(LinkState& s);

}  // namespace burnet
