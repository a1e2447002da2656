// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LineDriver.h"

#include <cstdio>

#include "link/LineSequences.h"
#include "link/PrinterPortPins.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

// The open port, or nullptr. A port that cannot be opened stops the running
// chip operation at its next test point, as a failed link does.
PortIo* portOrStop(LinkState& s) {
    PortIo* port = s.ports->acquire(s.portAddress);
    if (!port) {
        s.linkTimeout = 1;
    }
    return port;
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
    PrinterPortPins pins(*port, s.wiring);
    pinsEnterProgramMode(s, pins, waits);
}

void lineLeaveProgramMode(LinkState& s) {
    if (PortIo* port = portOrStop(s)) {
        PrinterPortPins pins(*port, s.wiring);
        pinsLeaveProgramMode(s, pins);
    }
}

void lineSendCommand(LinkState& s, uint8_t command) {
    if (PortIo* port = portOrStop(s)) {
        PrinterPortPins pins(*port, s.wiring);
        pinsSendCommand(s, pins, command);
    }
}

void lineSendDataWord(LinkState& s, uint16_t word) {
    if (PortIo* port = portOrStop(s)) {
        PrinterPortPins pins(*port, s.wiring);
        pinsSendDataWord(s, pins, word);
    }
}

int32_t lineReadDataWord(LinkState& s) {
    PortIo* port = portOrStop(s);
    if (!port) {
        return 0;
    }
    PrinterPortPins pins(*port, s.wiring);
    return pinsReadDataWord(s, pins);
}

}  // namespace burnet
