// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ProgrammerLink.h"

#include "link/LineDriver.h"
#include "link/SerialLink.h"
#include "platform/StopSignals.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

bool isSerialPortNumber(uint32_t portAddress) {
    return !isPrinterPortAddress(portAddress);
}

// The serial programmer switches MCLR itself, with waits of its own; of the
// waits only the order of the entry goes to it.
void serialEnterWithItsOwnWaits(LinkState& s, const MclrWaits& waits) {
    serialEnterProgramMode(s, waits);
}

constexpr LinkKind kLinkTable[] = {
    {"printer-port line driver", isPrinterPortAddress, lineEnterProgramMode, lineLeaveProgramMode,
     lineSendCommand, lineSendDataWord, lineReadDataWord},
    {"serial link", isSerialPortNumber, serialEnterWithItsOwnWaits, serialLeaveProgramMode,
     serialSendCommand, serialSendDataWord, serialReadDataWord},
};

// The key needs only the clock, data and MCLR lines, which every adapter
// has; on the serial port the programmer board clocks the one key it knows
// (a programmer that does not say it is the board is refused at the entry).
std::string keyEntryRefusal(const LinkState& s, uint32_t key) {
    if (usesPrinterPort(s) || key == kMchpKey) {
        return "";
    }
    return "Low-voltage programming by this chip's entry key needs the printer-port adapter: "
           "the programmer board clocks only the key \"MCHP\".";
}

bool stopped(LinkState& s) {
    if (s.entryRefused) {
        return true;
    }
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

namespace {

// "10.0" for 10000 mV.
std::string volts(uint16_t mv) {
    return std::to_string(mv / 1000) + "." + std::to_string(mv % 1000 / 100);
}

// The printer-port adapter's VPP is fixed: it serves a chip whose own VIHH
// holds it; a chip of 9 V, or one whose window is not known, only at just
// the VPP it asks for.
bool adapterVppFits(const LinkState& s, const MclrWaits& waits) {
    if (waits.vihhMaxMv == 0 || waits.vppMv == kVpp9Mv) {
        return waits.vppMv == s.printerPortVppMv;
    }
    return s.printerPortVppMv >= waits.vihhMinMv && s.printerPortVppMv <= waits.vihhMaxMv;
}

}  // namespace

std::string entryRefusal(const LinkState& s, const MclrWaits& waits) {
    if (waits.lowVoltage && waits.lowVoltageKey != 0) {
        return keyEntryRefusal(s, waits.lowVoltageKey);
    }
    if (waits.lowVoltage) {
        if (waits.pgmSocketPin == 0) {
            return "Low-voltage programming needs a chip with a PGM pin: this one has none. "
                   "Program it at high voltage.";
        }
        if (usesPrinterPort(s)) {
            return "Low-voltage programming needs the programmer board on a serial port: the "
                   "printer-port adapter has no line for the chip's PGM pin.";
        }
        return "";
    }
    if (waits.vppMv != kVpp13Mv && waits.vppMv != kVpp9Mv && waits.vppMv != kVpp11Mv) {
        return "The chip needs a VPP of " + volts(waits.vppMv) +
               " V: the programmers make 13 V, and the programmer board 11 V and 9 V.";
    }
    if (usesPrinterPort(s) && !adapterVppFits(s, waits)) {
        if (waits.vppMv == kVpp11Mv && s.printerPortVppMv == kVpp13Mv) {
            return "The chip needs a VPP of 11.0 V (its VIHH is " + volts(waits.vihhMinMv) + "-" +
                   volts(waits.vihhMaxMv) +
                   " V): the printer-port adapter makes 13 V. Use the programmer board on a "
                   "serial port.";
        }
        if (waits.vppMv == kVpp9Mv) {
            return "The chip needs a VPP of 9 V: the printer-port adapter makes only 13 V. Use "
                   "the programmer board on a serial port, or an adapter wired for 9 V "
                   "(--adapter-vpp 9).";
        }
        return "The chip needs a VPP of 13 V: the printer-port adapter is wired for 9 V "
               "(--adapter-vpp 9). Use an adapter that makes 13 V.";
    }
    return "";
}

void refuseEntry(LinkState& s, const std::string& reason) {
    s.ui->messageBox("Fatal error:\n\nCould not initialize programmer !!!\n\n" + reason + "\n\n",
                     "Burnet Error", BoxStyle::Error, false);
    s.entryRefused = 1;
    s.linkTimeout = 1;
    s.sessionFailed = 1;
}

void enterProgramMode(LinkState& s, const MclrWaits& waits) {
    s.linkTimeout = 0;
    s.portFault = 0;
    s.entryRefused = 0;
    if (stopped(s)) {
        return;
    }
    if (const std::string reason = entryRefusal(s, waits); !reason.empty()) {
        refuseEntry(s, reason);
        return;
    }
    linkFor(s).enterProgramMode(s, waits);
}

void leaveProgramMode(LinkState& s) {
    if (s.entryRefused) {
        return;
    }
    linkFor(s).leaveProgramMode(s);
}

void enterProgramModeAgain(LinkState& s, const MclrWaits& waits) {
    if (stopped(s)) {
        return;
    }
    // An entry only the board makes goes the whole way, with its voltage frame.
    const bool plainEntry = !waits.lowVoltage && waits.vppMv == kVpp13Mv;
    if (!waits.vppFirst && plainEntry && !usesPrinterPort(s) && serialEnterAgain(s)) {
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
