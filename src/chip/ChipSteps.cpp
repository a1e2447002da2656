// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ChipSteps.h"

#include "chip/ChipOperations.h"
#include "link/ProgrammerLink.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

// Every entry, the first and the ones again, in the chip's own way: its
// order, its VPP, its PGM pin.
MclrWaits chipEntry(const State& s, MclrWaits waits) {
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    waits.vppFirst = row.algorithm.entry == EntryOrder::VppFirst;
    waits.vppMv = row.caps.vppMv;
    waits.pgmSocketPin = row.caps.pgmSocketPin;
    waits.lowVoltage = s.lowVoltage;
    if (row.facts != nullptr) {
        waits.vihhMinMv = row.facts->vpp.minMv;
        waits.vihhMaxMv = row.facts->vpp.maxMv;
    }
    return waits;
}

}  // namespace

void enterChipProgramMode(State& s, MclrWaits waits) {
    enterProgramMode(s, chipEntry(s, waits));
}

void enterChipProgramModeAgain(State& s, MclrWaits waits) {
    enterProgramModeAgain(s, chipEntry(s, waits));
}

void sendLoadConfigurationWord(State& s) {
    sendDataWord(s, kLoadConfigurationData);
}

void programLoadedWord(State& s, uint16_t word, uint32_t waitMs) {
    sendDataWord(s, word);
    sendCommand(s, kBeginProgramming);
    s.clock->sleepMs(waitMs);
}

int32_t readItem(State& s, uint8_t readCommand) {
    sendCommand(s, readCommand);
    return readDataWord(s);
}

void eraseAtConfigWord(State& s, uint32_t waitMs) {
    sendCommand(s, kEraseStep1);
    sendCommand(s, kEraseStep2);
    sendCommand(s, kBeginProgramming);
    s.clock->sleepMs(waitMs);
    sendCommand(s, kEraseStep1);
    sendCommand(s, kEraseStep2);
    s.clock->sleepMs(waitMs);
}

bool runEraseSequence(State& s, const EraseSequence& sequence, uint32_t waitMs) {
    for (uint8_t i = 0; i < sequence.count; ++i) {
        const EraseStep& step = sequence.steps[i];
        sendCommand(s, step.command);
        if (i == 0 && s.linkTimeout) {
            return false;
        }
        if (step.data != kNoData) {
            sendDataWord(s, step.data);
        }
        if (step.waitAfter) {
            s.clock->sleepMs(waitMs);
        }
    }
    return true;
}

const ChipFacts& selectedChipFacts(const State& s) {
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    return row.facts != nullptr ? *row.facts : kF84Facts;
}

bool readBackHolds(const DeviceEntry& row, uint32_t address, uint32_t written, int32_t read) {
    const ChipConfigWord* word = configWordAt(row, address);
    if (word == nullptr && (address != kConfigWordAddress || !row.configWords.empty())) {
        return read >= 0 && static_cast<uint32_t>(read) == written;
    }
    const uint32_t bits = word != nullptr ? word->implemented : row.caps.configImplemented;
    return read >= 0 && (static_cast<uint32_t>(read) & bits) == (written & bits);
}

}  // namespace burnet
