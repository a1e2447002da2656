// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/RowWrites.h"

#include "chip/ChipSteps.h"
#include "link/ProgrammerLink.h"
#include "platform/Clock.h"

namespace burnet {

namespace {

constexpr uint8_t kIncrement = 6;

// The primitives' waits are whole milliseconds: a part of one is waited whole.
void waitAtLeastUs(State& s, uint32_t us) {
    if (us != 0) {
        s.clock->sleepMs((us + 999) / 1000);
    }
}

}  // namespace

bool programRows(State& s, const RowCycle& cycle, uint32_t rows,
                 const std::function<uint16_t(uint32_t)>& wordAt,
                 const std::function<bool(uint32_t, uint16_t)>& readBack) {
    if (rowBlocksOffered(s, cycle)) {
        return programRowsInBlocks(s, cycle, rows, wordAt, readBack);
    }
    const uint8_t readCommand = cycle.loadCommand == 3 ? 5 : 4;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t w = 0; w < cycle.rowWords; ++w) {
            if (w > 0) {
                sendCommand(s, kIncrement);
            }
            sendCommand(s, cycle.loadCommand);
            sendDataWord(s, wordAt(r * cycle.rowWords + w));
        }
        sendCommand(s, cycle.beginCommand);
        waitAtLeastUs(s, cycle.beginWaitUs);
        if (cycle.endCommand != 0) {
            sendCommand(s, cycle.endCommand);
            waitAtLeastUs(s, cycle.endWaitUs);
        }
        const int32_t read = readItem(s, readCommand);
        if (s.linkTimeout || read < 0) {
            return false;
        }
        sendCommand(s, kIncrement);
        if (!readBack(r, static_cast<uint16_t>(read))) {
            return false;
        }
    }
    return s.linkTimeout == 0;
}

}  // namespace burnet
