#include "link/LineDriver.h"

#include <cstdio>

#include "link/LineOps.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr int kCommandBits = 6;
constexpr int kDataBits = 14;

// The open port, or nullptr. A port that cannot be opened stops the running
// chip operation at its next test point, as a failed link does.
PortIo* portOrStop(LinkState& s) {
    PortIo* port = s.ports->acquire(s.portAddress);
    if (!port) {
        s.linkTimeout = 1;
    }
    return port;
}

void tick(LinkState& s) {
    s.clock->tick();
}

void ticks(LinkState& s, int n) {
    for (int i = 0; i < n; ++i) {
        s.clock->tick();
    }
}

// A full clock pulse with a tick after each edge.
void pulse(LinkState& s, PortIo& port) {
    clockHigh(port);
    tick(s);
    clockLow(port);
    tick(s);
}

// A fault the port reports (the emulated chip's file not read or not
// written) fails the operation as a port that cannot be opened does.
void checkPortFault(LinkState& s, PortIo& port) {
    const std::string fault = port.takeFault();
    if (fault.empty()) {
        return;
    }
    failOnPortFault(s, fault);
}

}  // namespace

std::string portOpenFailureText(uint32_t base, const PortOpenFailure& failure) {
    char address[16];
    std::snprintf(address, sizeof address, "0x%X", static_cast<unsigned>(base));
    std::string text = "Fatal error:\n\nCould not open ";
    text += failure.port.empty() ? std::string("printer port ") + address : failure.port;
    if (!failure.device.empty()) {
        text += " (" + failure.device + ")";
    }
    text += ":\n" + (failure.reason.empty() ? std::string("unknown reason") : failure.reason);
    text += " !!!\n\n";
    if (!failure.hint.empty()) {
        text += failure.hint + "\n\n";
    }
    return text;
}

PortIo* acquirePrinterPort(LinkState& s, bool showFailure) {
    PortOpenFailure failure;
    PortIo* port = s.ports->acquire(s.portAddress, &failure);
    if (!port && showFailure) {
        s.ui->messageBox(portOpenFailureText(s.portAddress, failure), "Burnet Error",
                         BoxStyle::Error, false);
    }
    return port;
}

void lineEnterProgramMode(LinkState& s) {
    lineEnterProgramMode(s, kStandardMclrWaits);
}

void lineEnterProgramMode(LinkState& s, const MclrWaits& waits) {
    PortIo* port = acquirePrinterPort(s, true);
    if (!port) {
        s.linkTimeout = 1;
        s.sessionFailed = 1;
        return;
    }
    port->writeData(s.wiring.mclrVcc);
    s.clock->sleepMs(waits.vccMs);
    port->writeData(s.wiring.mclrGnd);
    s.clock->sleepMs(waits.gndMs);
    port->writeData(s.wiring.mclrVpp);
    checkPortFault(s, *port);
    s.clock->sleepMs(waits.vppMs);
}

void lineLeaveProgramMode(LinkState& s) {
    if (PortIo* port = portOrStop(s)) {
        port->writeData(s.wiring.mclrVcc);
        checkPortFault(s, *port);
    }
}

void lineSendCommand(LinkState& s, uint8_t command) {
    PortIo* port = portOrStop(s);
    if (!port) {
        return;
    }
    dataLow(*port);
    clockLow(*port);
    tick(s);
    for (int i = 0; i < kCommandBits; ++i) {
        if ((command >> i) & 1) {
            dataHigh(*port);
        } else {
            dataLow(*port);
        }
        tick(s);
        pulse(s, *port);
    }
    dataFloat(*port);
    ticks(s, 3);
}

void lineSendDataWord(LinkState& s, uint16_t word) {
    PortIo* port = portOrStop(s);
    if (!port) {
        return;
    }
    // Start clock, carrying 0.
    dataLow(*port);
    tick(s);
    pulse(s, *port);
    dataLow(*port);
    for (int i = 0; i < kDataBits; ++i) {
        if ((word >> i) & 1) {
            dataHigh(*port);
        } else {
            dataLow(*port);
        }
        pulse(s, *port);
        dataLow(*port);
    }
    // Stop clock, carrying 0.
    dataLow(*port);
    tick(s);
    pulse(s, *port);
    dataFloat(*port);
    ticks(s, 3);
}

int32_t lineReadDataWord(LinkState& s) {
    PortIo* port = portOrStop(s);
    if (!port) {
        return 0;
    }
    dataFloat(*port);
    tick(s);
    pulse(s, *port);
    int32_t result = 0;
    for (int i = 0; i < kDataBits; ++i) {
        dataFloat(*port);
        pulse(s, *port);
        if (decodeDataBit(s.wiring, port->readStatus())) {
            result |= 1 << i;
        }
    }
    dataFloat(*port);
    tick(s);
    pulse(s, *port);
    dataFloat(*port);
    ticks(s, 3);
    return result;
}

}  // namespace burnet
