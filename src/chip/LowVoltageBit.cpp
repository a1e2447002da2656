// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/LowVoltageBit.h"

#include <cstdio>

#include "chip/ConfigWordRules.h"
#include "chip/Questions.h"
#include "platform/UserInterface.h"

namespace burnet {

bool lowVoltageBitWriteAllowed(State& s, const DeviceEntry& row, bool configWritten) {
    const uint16_t bit = row.caps.lowVoltageBit;
    if (!s.lowVoltage || bit == 0 || !configWritten) {
        return true;
    }
    const uint32_t address =
        row.caps.lowVoltageWord != 0 ? row.caps.lowVoltageWord : row.layout.configWordAddress();
    const uint16_t word = s.image.word(row.layout.configOffset(address));
    if ((word & bit) != 0) {
        return true;
    }
    char text[320];
    std::snprintf(text, sizeof text,
                  "The configuration word 0x%04X clears LVP: after this write the %s can be "
                  "put in programming mode only at high voltage, with 13 V on MCLR, which "
                  "low-voltage programming does not make.\n\nWrite it anyway ?",
                  word, row.name);
    if (s.ui->messageBox(text, kRequestTitle, BoxStyle::OkCancelQuestion, true) == BoxAnswer::Ok) {
        return true;
    }
    s.sessionFailed = 1;
    return false;
}

}  // namespace burnet
