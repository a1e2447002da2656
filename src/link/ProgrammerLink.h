// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five primitives all chip work is built from. Each chooses at every call
// the link kind that serves the selected port: the printer-port line driver
// (portAddress 10 and above) or the serial programmer (below 10).

#include <cstdint>

#include "link/LinkState.h"

namespace burnet {

// How long the printer-port adapter holds each MCLR level on the way into
// programming mode, in milliseconds. The serial programmer times its own.
// vppFirst: the chip's supply is off while MCLR is held low and comes on
// only once MCLR is at the programming voltage, for a chip whose own program
// could otherwise start first (on an adapter that switches the supply; the
// others keep powering the chip and take the MCLR levels alone). The serial
// link asks a programmer board that has said who it is for this order.
struct MclrWaits {
    uint32_t vccMs;
    uint32_t gndMs;
    uint32_t vppMs;
    bool vppFirst = false;
};

// The waits every chip operation enters with.
inline constexpr MclrWaits kStandardMclrWaits{1000, 200, 100};

void enterProgramMode(LinkState& s);
void enterProgramMode(LinkState& s, const MclrWaits& waits);
void leaveProgramMode(LinkState& s);
// Programming mode left and entered again, the address counter back at 0: on
// the line of a board that says who it is (and for a chip entered VDD first)
// by a new entry on the open line, at its rate; otherwise by leaving and
// entering.
void enterProgramModeAgain(LinkState& s, const MclrWaits& waits);
void sendCommand(LinkState& s, uint8_t command);
void sendDataWord(LinkState& s, uint16_t word);
// The 14-bit word read; -1 after a serial failure (its box has been shown).
int32_t readDataWord(LinkState& s);

// One kind of link: the ports it serves and its five primitives. Another kind
// of programmer hardware is one more row of the link table.
struct LinkKind {
    const char* name;
    bool (*serves)(uint32_t portAddress);
    void (*enterProgramMode)(LinkState& s, const MclrWaits& waits);
    void (*leaveProgramMode)(LinkState& s);
    void (*sendCommand)(LinkState& s, uint8_t command);
    void (*sendDataWord)(LinkState& s, uint16_t word);
    int32_t (*readDataWord)(LinkState& s);
};

// The row that serves the selected port: the first that does.
const LinkKind& linkFor(const LinkState& s);

}  // namespace burnet
