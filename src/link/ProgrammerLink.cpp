// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ProgrammerLink.h"

#include "link/LineDriver.h"
#include "link/SerialLink.h"
#include "platform/StopSignals.h"

namespace burnet {

namespace {

bool isSerialPortNumber(uint32_t portAddress) {
    return !isPrinterPortAddress(portAddress);
}

// The serial programmer switches MCLR itself, with waits of its own; of the
// waits only the order of the entry goes to it.
void serialEnterWithItsOwnWaits(LinkState& s, const MclrWaits& waits) {
    serialEnterProgramMode(s, waits.vppFirst);
}

constexpr LinkKind kLinkTable[] = {
    {"printer-port line driver", isPrinterPortAddress, lineEnterProgramMode, lineLeaveProgramMode,
     lineSendCommand, lineSendDataWord, lineReadDataWord},
    {"serial link", isSerialPortNumber, serialEnterWithItsOwnWaits, serialLeaveProgramMode,
     serialSendCommand, serialSendDataWord, serialReadDataWord},
};

bool stopped(LinkState& s) {
    if (stopSignal() == 0) {
        return false;
    }
    // The program is asked to stop: the chip leaves programming mode (the
    // serial port is closed with it), and the operation and its session end
    // at their next test point, as after a failure.
    linkFor(s).leaveProgramMode(s);
    s.linkTimeout = 1;
    s.sessionFailed = 1;
    return true;
}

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
    if (stopped(s)) {
        return;
    }
    linkFor(s).enterProgramMode(s, waits);
}

void leaveProgramMode(LinkState& s) {
    linkFor(s).leaveProgramMode(s);
}

void enterProgramModeAgain(LinkState& s, const MclrWaits& waits) {
    if (stopped(s)) {
        return;
    }
    if (!waits.vppFirst && !usesPrinterPort(s) && serialEnterAgain(s)) {
        return;
    }
    // A leave that failed has said so; the chip is not entered again then.
    const uint8_t failedBefore = s.sessionFailed;
    leaveProgramMode(s);
    if (s.linkTimeout != 0 || s.sessionFailed != failedBefore) {
        return;
    }
    enterProgramMode(s, waits);
}

void sendCommand(LinkState& s, uint8_t command) {
    if (stopped(s)) {
        return;
    }
    linkFor(s).sendCommand(s, command);
}

void sendDataWord(LinkState& s, uint16_t word) {
    if (stopped(s)) {
        return;
    }
    linkFor(s).sendDataWord(s, word);
}

int32_t readDataWord(LinkState& s) {
    if (stopped(s)) {
        return -1;
    }
    return linkFor(s).readDataWord(s);
}

}  // namespace burnet
