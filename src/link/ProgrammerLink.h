// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five primitives all chip work is built from. Each chooses at every call
// the link kind that serves the selected port: the printer-port line driver
// (portAddress 10 and above) or the serial programmer (below 10).

#include <cstdint>
#include <string>

#include "link/LinkState.h"

namespace burnet {

// The programming voltages a programmer of ours makes: every one 13 V, the
// programmer board also 11 V and 9 V. The printer-port adapter's VPP is its
// builder's supply: a chip of 11 V takes it when that is within its VIHH.
inline constexpr uint16_t kVpp13Mv = 13000;
inline constexpr uint16_t kVpp9Mv = 9000;
inline constexpr uint16_t kVpp11Mv = 11000;
// The socket pins of PGM the board drives: RB4 and RB3.
inline constexpr uint8_t kPgmPinRb4 = 10;
inline constexpr uint8_t kPgmPinRb3 = 9;

// How long the printer-port adapter holds each MCLR level on the way into
// programming mode, in milliseconds. The serial programmer times its own.
// vppFirst: the chip's supply is off while MCLR is held low and comes on
// only once MCLR is at the programming voltage, for a chip whose own program
// could otherwise start first (on an adapter that switches the supply; the
// others keep powering the chip and take the MCLR levels alone). The serial
// link asks a programmer board that has said who it is for this order.
// vppMv: the programming voltage the chip's profile names (13000, 11000 or 9000);
// pgmSocketPin: its PGM pin in the socket (10, 9, or 0 without one); with
// lowVoltage the chip is entered by its low-voltage method instead: PGM
// high then MCLR to VDD, or, for a chip with an entry key (lowVoltageKey
// nonzero, no PGM pin), MCLR held low while the key is clocked in.
struct MclrWaits {
    uint32_t vccMs;
    uint32_t gndMs;
    uint32_t vppMs;
    bool vppFirst = false;
    uint16_t vppMv = kVpp13Mv;
    uint8_t pgmSocketPin = 0;
    bool lowVoltage = false;
    uint32_t lowVoltageKey = 0;
    // The chip's own VIHH (0, 0: not known), which the printer-port
    // adapter's fixed VPP must lie within.
    uint16_t vihhMinMv = 0;
    uint16_t vihhMaxMv = 0;
};

// The enhanced mid-range's low-voltage entry key, "MCHP" in ASCII.
inline constexpr uint32_t kMchpKey = 0x4D434850;

// The waits every chip operation enters with.
inline constexpr MclrWaits kStandardMclrWaits{1000, 200, 100};

void enterProgramMode(LinkState& s);
// A chip the programmer cannot enter as it asks (a VPP none of ours makes,
// 9 V or low-voltage programming on the printer-port adapter, low-voltage
// programming of a chip without a PGM pin) is refused before any chip work:
// a box says why, and the primitives touch nothing until the next entry.
void enterProgramMode(LinkState& s, const MclrWaits& waits);
// Why the entry cannot be made on the selected port, or empty when it can
// (as far as can be known before the programmer answers).
std::string entryRefusal(const LinkState& s, const MclrWaits& waits);
// Refuses an entry: the box "Could not initialize programmer" with the
// reason, both flags and entryRefused.
void refuseEntry(LinkState& s, const std::string& reason);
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
