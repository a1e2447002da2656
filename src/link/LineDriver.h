// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer-port side of the five primitives: the pin sequences run on the
// printer port's lines (PrinterPortPins), the clock paced by interval-timer ticks.

#include <cstdint>
#include <string>

#include "link/LinkState.h"
#include "link/ProgrammerLink.h"
#include "platform/PortBank.h"

namespace burnet {

void lineEnterProgramMode(LinkState& s);
void lineEnterProgramMode(LinkState& s, const MclrWaits& waits);
void lineLeaveProgramMode(LinkState& s);
void lineSendCommand(LinkState& s, uint8_t command);
void lineSendDataWord(LinkState& s, uint16_t word);
int32_t lineReadDataWord(LinkState& s);

// The box text for a printer port that cannot be opened.
std::string portOpenFailureText(uint32_t base, const PortOpenFailure& failure);

// The port at portAddress for the aids that drive it by hand (the hardware
// test, the wiring wizard, the start-up byte); shows the failure box when
// showFailure is set and the port cannot be opened.
PortIo* acquirePrinterPort(LinkState& s, bool showFailure);

}  // namespace burnet
