// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the programmer link works on: the selected port, the wiring, the two
// error flags, the shared status text and the platform seams. One record,
// owned by whoever runs the chip work (the desktop program, the command-line
// tool, a test), passed by reference.

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/WiringSetup.h"

namespace burnet {

class Clock;
class PortBank;
class UserInterface;
struct SerialLinkState;

inline constexpr uint32_t kLowestPrinterPort = 10;  // below: a serial port number
inline constexpr size_t kStatusTextSize = 100;      // including the terminating NUL

struct LinkState {
    LinkState(Clock& c, PortBank& p, UserInterface& u) : clock(&c), ports(&p), ui(&u) {}

    uint32_t portAddress = 0;
    WiringSetup wiring;
    uint8_t linkTimeout = 0;
    uint8_t sessionFailed = 0;
    // Set when the port reported that it could not keep what the operation
    // did (the emulated chip's file): the operation has failed and does not
    // say it is complete. Cleared with linkTimeout on entering programming mode.
    uint8_t portFault = 0;
    // Set when the programmer cannot enter the chip as it asks (a VPP it
    // cannot make, low-voltage programming where it has no PGM line): the
    // primitives then touch nothing until the next entry. Its box has said why.
    uint8_t entryRefused = 0;
    // Programming mode by the chip's low-voltage method (PGM high, then MCLR
    // from 0 V to VDD; no programming voltage), as the person asked.
    bool lowVoltage = false;
    // The programming voltage the printer-port adapter's wiring makes, in mV:
    // 13000 as the adapter is usually built, 9000 for one wired to a 9 V
    // supply (burnet-cli --adapter-vpp 9). A chip that needs the other is
    // refused before any line moves.
    uint16_t printerPortVppMv = 13000;
    char statusText[kStatusTextSize] = {};

    Clock* clock;
    PortBank* ports;
    UserInterface* ui;
    SerialLinkState* serial = nullptr;  // the serial link's own state, when one is attached
};

inline bool isPrinterPortAddress(uint32_t portAddress) {
    return portAddress >= kLowestPrinterPort;
}

inline bool usesPrinterPort(const LinkState& s) {
    return isPrinterPortAddress(s.portAddress);
}

// Formats into statusText, cut to its 100 characters, and does not show it.
void setStatus(LinkState& s, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Shows statusText in the status bar.
void showStatus(LinkState& s);

// The box text for a fault a port reports (PortIo::takeFault,
// SerialDevice::takeFault).
std::string portFaultText(const std::string& fault);

// A fault the port reported: its box, and the operation fails (both flags,
// and portFault, so that it does not say it is complete).
void failOnPortFault(LinkState& s, const std::string& fault);

}  // namespace burnet
