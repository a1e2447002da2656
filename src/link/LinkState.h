#pragma once
// What the programmer link works on: the selected port, the wiring, the two
// error flags, the shared status text and the platform seams. One record,
// owned by whoever runs the chip work (the desktop program, the command-line
// tool, a test), passed by reference.

#include <cstddef>
#include <cstdint>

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

}  // namespace burnet
