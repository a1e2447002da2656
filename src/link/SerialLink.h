#pragma once
// The serial side of the five primitives: an intelligent programmer on a
// serial port, one short frame per primitive.

#include <cstdint>

#include "link/LinkState.h"

namespace burnet {

void serialEnterProgramMode(LinkState& s);
void serialLeaveProgramMode(LinkState& s);
void serialSendCommand(LinkState& s, uint8_t command);
void serialSendDataWord(LinkState& s, uint16_t word);
int32_t serialReadDataWord(LinkState& s);

}  // namespace burnet
