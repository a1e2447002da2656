// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ProgrammerLink.h"

#include "link/LineDriver.h"
#include "link/SerialLink.h"

namespace burnet {

namespace {

bool isSerialPortNumber(uint32_t portAddress) {
    return !isPrinterPortAddress(portAddress);
}

// The serial programmer switches MCLR itself, with waits of its own.
void serialEnterWithItsOwnWaits(LinkState& s, const MclrWaits&) {
    serialEnterProgramMode(s);
}

constexpr LinkKind kLinkTable[] = {
    {"printer-port line driver", isPrinterPortAddress, lineEnterProgramMode, lineLeaveProgramMode,
     lineSendCommand, lineSendDataWord, lineReadDataWord},
    {"serial link", isSerialPortNumber, serialEnterWithItsOwnWaits, serialLeaveProgramMode,
     serialSendCommand, serialSendDataWord, serialReadDataWord},
};

}  // namespace

const LinkKind& linkFor(const LinkState& s) {
    for (const LinkKind& kind : kLinkTable) {
        if (kind.serves(s.portAddress)) {
            return kind;
        }
    }
    return kLinkTable[0];  // every port number is served above
}

void enterProgramMode(LinkState& s) {
    enterProgramMode(s, kStandardMclrWaits);
}

void enterProgramMode(LinkState& s, const MclrWaits& waits) {
    s.linkTimeout = 0;
    s.portFault = 0;
    linkFor(s).enterProgramMode(s, waits);
}

void leaveProgramMode(LinkState& s) {
    linkFor(s).leaveProgramMode(s);
}

void sendCommand(LinkState& s, uint8_t command) {
    linkFor(s).sendCommand(s, command);
}

void sendDataWord(LinkState& s, uint16_t word) {
    linkFor(s).sendDataWord(s, word);
}

int32_t readDataWord(LinkState& s) {
    return linkFor(s).readDataWord(s);
}

}  // namespace burnet
