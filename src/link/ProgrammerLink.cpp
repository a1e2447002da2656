#include "link/ProgrammerLink.h"

#include "link/LineDriver.h"
#include "link/SerialLink.h"

namespace burnet {

void enterProgramMode(LinkState& s) {
    enterProgramMode(s, kStandardMclrWaits);
}

void enterProgramMode(LinkState& s, const MclrWaits& waits) {
    s.linkTimeout = 0;
    if (usesPrinterPort(s)) {
        lineEnterProgramMode(s, waits);
    } else {
        serialEnterProgramMode(s);
    }
}

void leaveProgramMode(LinkState& s) {
    if (usesPrinterPort(s)) {
        lineLeaveProgramMode(s);
    } else {
        serialLeaveProgramMode(s);
    }
}

void sendCommand(LinkState& s, uint8_t command) {
    if (usesPrinterPort(s)) {
        lineSendCommand(s, command);
    } else {
        serialSendCommand(s, command);
    }
}

void sendDataWord(LinkState& s, uint16_t word) {
    if (usesPrinterPort(s)) {
        lineSendDataWord(s, word);
    } else {
        serialSendDataWord(s, word);
    }
}

int32_t readDataWord(LinkState& s) {
    return usesPrinterPort(s) ? lineReadDataWord(s) : serialReadDataWord(s);
}

}  // namespace burnet
