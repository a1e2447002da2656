#include "link/SerialLink.h"

#include "ui/UserInterface.h"

// The serial programmer is not built yet: a serial selection fails at once,
// with a box, instead of pretending to program a chip.

namespace burnet {

void serialEnterProgramMode(LinkState& s) {
    s.ui->messageBox("Fatal error:\n\nThe serial programmer is not supported yet !!!\n\n",
                     "Burnet Error", BoxStyle::Error, false);
    s.linkTimeout = 1;
    s.sessionFailed = 1;
}

void serialLeaveProgramMode(LinkState& s) { s.linkTimeout = 1; }

void serialSendCommand(LinkState& s, uint8_t) { s.linkTimeout = 1; }

void serialSendDataWord(LinkState& s, uint16_t) { s.linkTimeout = 1; }

int32_t serialReadDataWord(LinkState& s) {
    s.linkTimeout = 1;
    return -1;
}

}  // namespace burnet
