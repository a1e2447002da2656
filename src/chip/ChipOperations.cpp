// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ChipOperations.h"

#include <string>
#include <vector>

#include "chip/BoardBlocks.h"
#include "chip/Calibration.h"
#include "chip/ChipSteps.h"
#include "chip/DeviceId.h"
#include "chip/WrapCheck.h"
#include "chip/families/RowWrites.h"
#include "link/ProgrammerLink.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr char kConfVerifyText[] = "Verify error during conf programming !!!\n\n";

void publish(State& s, const char* text) {
    setStatus(s, "%s", text);
    showStatus(s);
}

void begin(State& s, const char* startText) {
    s.operations.push_back({startText});
    enterChipProgramMode(s);
    publish(s, startText);
}

void finish(State& s, const char* completionText) {
    leaveProgramMode(s);
    if (s.portFault) {
        return;  // what the operation did was not kept: its box says so
    }
    if (!s.operations.empty()) {
        s.operations.back().complete = true;
    }
    publish(s, completionText);
}

const DeviceEntry& selectedRow(State& s) {
    return deviceRow(s.devices, s.ui->selectedDevice());
}

void progress(State& s, uint32_t range, uint32_t item) {
    if (!s.operations.empty()) {
        s.operations.back().done = item + 1;
        s.operations.back().total = range;
    }
    if (item % kProgressStep == 0) {
        s.ui->setProgress(static_cast<uint16_t>(range), static_cast<int32_t>(item));
    }
}

// The verify error: box, both flags, programming mode left, no completion.
// A served chip's device ID where a chip without one has a plain word gets
// the advice to select the right chip in place of the verify text.
void verifyError(State& s, const char* text, uint32_t address, uint32_t expected, int32_t read) {
    const bool wrongDevice = address == selectedRow(s).layout.deviceIdAddress && read >= 0 &&
                             isServedChipDeviceId(static_cast<uint16_t>(read));
    s.lastVerify = VerifyFailure{true, address, expected, read, wrongDevice};
    if (wrongDevice) {
        // The stages before this one ran for what the boxes selected.
        const WrittenBeforeId written{s.ui->codeMemChecked(), s.ui->dataMemChecked()};
        s.ui->messageBox(wrongDeviceAdvice(static_cast<uint16_t>(read),
                                           deviceRow(s.devices, s.ui->selectedDevice()), written),
                         "Burnet Error", BoxStyle::Error, false);
    } else {
        s.ui->messageBox(text, "Burnet Error", BoxStyle::Error, false);
    }
    s.linkTimeout = 1;
    s.sessionFailed = 1;
    leaveProgramMode(s);
}

// Programs the word at the address counter (its Load Data command already
// sent) and reads it back; false after a verify error or a failed read-back.
bool programAndVerify(State& s, uint16_t word, uint32_t address, const char* verifyText,
                      uint32_t waitMs) {
    programLoadedWord(s, word, waitMs);
    const int32_t read = readItem(s, kReadProgramData);
    // A read-back that failed (the link's -1) has shown its own box and set
    // both flags: there is no word to compare, and one failure gets one box.
    if (read < 0) {
        return false;
    }
    if (!readBackHolds(selectedRow(s), address, word, read)) {
        verifyError(s, verifyText, address, word, read);
        return false;
    }
    return true;
}

// A word of a block compared with what it should be; false after its
// verify error.
bool verifyBlockWord(State& s, uint32_t expected, uint32_t address, uint16_t read,
                     const char* verifyText) {
    if (!readBackHolds(selectedRow(s), address, expected, read)) {
        verifyError(s, verifyText, address, expected, read);
        return false;
    }
    return true;
}

// Whether the Write erased the chip just before its stages.
bool erasedByTheWrite(State& s) {
    return s.options.autoChipErase != 0 && s.ui->codeMemChecked();
}

}  // namespace

void eraseChip(State& s) {
    // A chip's factory calibration is read before the erase and put back
    // after it; a chip that has lost it is not erased.
    if (readAndCheckCalibration(s, selectedRow(s))) {
        eraseChipAfterCalibrationRead(s);
    }
}

void eraseChipAfterCalibrationRead(State& s) {
    const DeviceEntry& row = selectedRow(s);
    begin(s, "Chip erase procedure");
    // The protection erase at 0x2007 clears the data memory only of a chip
    // that was protected: the sequence goes on to erase it on its own.
    if (!runEraseSequence(s, selectedChipFacts(s).chipErase, row.algorithm.eraseWaitMs)) {
        return;
    }
    if (!row.calibration.any()) {
        finish(s, "Chip erase procedure complete...");
        return;
    }
    leaveProgramMode(s);
    if (s.portFault || s.linkTimeout || !restoreCalibration(s, row)) {
        s.sessionFailed = 1;
        return;
    }
    publish(s, "Chip erase procedure complete...");
}

void readCode(State& s, uint32_t count) {
    const ImageLayout& layout = selectedRow(s).layout;
    begin(s, "Reading Code Area into Buffer...");
    if (blocksOffered(s)) {
        if (readInBlocks(s, kReadProgramData, count, [&](uint32_t i, uint16_t word) {
                s.image.putWord(codeOffset(i), word);
                progress(s, count, i);
            })) {
            finish(s, "Reading Code complete...");
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        sendCommand(s, kReadProgramData);
        if (s.linkTimeout) {
            return;
        }
        s.image.putWord(layout.codeOffset(i), static_cast<uint32_t>(readDataWord(s)));
        sendCommand(s, kIncrementAddress);
        progress(s, count, i);
    }
    finish(s, "Reading Code complete...");
}

void writeCode(State& s, uint32_t count) {
    const DeviceEntry& row = selectedRow(s);
    if (row.rows.any()) {
        writeCodeByRows(s, count, erasedByTheWrite(s));
        return;
    }
    s.lastVerify = {};
    begin(s, "Writing Buffer into Code Mem...");
    if (blocksOffered(s)) {
        if (programInBlocks(
                s, 'C', selectedChipFacts(s).wordCycle.ms, count,
                [&](uint32_t i) { return static_cast<uint16_t>(s.image.word(codeOffset(i))); },
                [&](uint32_t i, uint16_t read) {
                    return verifyBlockWord(s, s.image.word(codeOffset(i)), i, read,
                                           "Verify error during code programming !!!\n\n") &&
                           (progress(s, count, i), true);
                })) {
            finish(s, "Writing Code complete...");
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        sendCommand(s, kLoadProgramData);
        if (s.linkTimeout) {
            return;
        }
        if (!programAndVerify(s, s.image.word(row.layout.codeOffset(i)), i,
                              "Verify error during code programming !!!\n\n",
                              row.algorithm.wordWaitMs)) {
            return;
        }
        sendCommand(s, kIncrementAddress);
        progress(s, count, i);
    }
    // A smaller chip has taken the later words over the first ones. The
    // counter stands one past the last word, where the chip's word 0
    // answers again: its counter wraps at its size.
    const WordWritten written = everyImageWord(s.image);
    const std::vector<uint32_t> witnesses = wrapWitnesses(s.devices, count, written);
    if (!witnesses.empty()) {
        const WrapReadBack back = readWrapWitnesses(s, witnesses, written);
        if (back.linkFailed) {
            return;
        }
        if (!back.held) {
            verifyError(s, kWrapVerifyText, back.address, back.expected, back.read);
            return;
        }
    }
    finish(s, "Writing Code complete...");
}

void readData(State& s) {
    const DeviceEntry& row = selectedRow(s);
    const uint32_t cells = row.dataBytes;
    begin(s, "Reading Data Area into Buffer...");
    if (blocksOffered(s)) {
        if (readInBlocks(s, kReadDataMemory, cells, [&](uint32_t c, uint16_t word) {
                s.image.put(row.layout.dataOffset(c), static_cast<uint8_t>(word & 0xFF));
                progress(s, cells, c);
            })) {
            finish(s, "Reading Data complete...");
        }
        return;
    }
    for (uint32_t c = 0; c < cells; ++c) {
        sendCommand(s, kReadDataMemory);
        if (s.linkTimeout) {
            return;
        }
        s.image.put(row.layout.dataOffset(c), static_cast<uint8_t>(readDataWord(s) & 0xFF));
        sendCommand(s, kIncrementAddress);
        progress(s, cells, c);
    }
    finish(s, "Reading Data complete...");
}

void writeData(State& s) {
    const DeviceEntry& row = selectedRow(s);
    if (row.rows.any()) {
        writeDataByRows(s, erasedByTheWrite(s));
        return;
    }
    const uint32_t cells = row.dataBytes;
    begin(s, "Writing Buffer to Data Area...");
    if (blocksOffered(s)) {
        // The data cells are not verified, as with single frames.
        if (programInBlocks(
                s, 'D', selectedChipFacts(s).cellCycle.ms, cells,
                [&](uint32_t c) {
                    return static_cast<uint16_t>(s.image.at(row.layout.dataOffset(c)));
                },
                [&](uint32_t c, uint16_t) { return progress(s, cells, c), true; })) {
            finish(s, "Writing Data complete...");
        }
        return;
    }
    for (uint32_t c = 0; c < cells; ++c) {
        sendCommand(s, kLoadDataMemory);
        if (s.linkTimeout) {
            return;
        }
        programLoadedWord(s, s.image.at(row.layout.dataOffset(c)), row.algorithm.cellWaitMs);
        sendCommand(s, kIncrementAddress);
        progress(s, cells, c);
    }
    finish(s, "Writing Data complete...");
}

void readConfig(State& s) {
    const ImageLayout& layout = selectedRow(s).layout;
    begin(s, "Reading Configmem into Buffer...");
    sendCommand(s, kLoadConfiguration);
    if (s.linkTimeout) {
        return;
    }
    sendLoadConfigurationWord(s);
    if (blocksOffered(s)) {
        if (readInBlocks(s, kReadProgramData, kConfigWordsRead, [&](uint32_t k, uint16_t word) {
                s.image.putWord(layout.configOffset(layout.configBase + k), word);
                progress(s, kConfigWordsRead, k);
            })) {
            finish(s, "Reading config complete...");
        }
        return;
    }
    for (uint32_t k = 0; k < kConfigWordsRead; ++k) {
        s.image.putWord(layout.configOffset(layout.configBase + k),
                        static_cast<uint32_t>(readItem(s, kReadProgramData)));
        sendCommand(s, kIncrementAddress);
        progress(s, kConfigWordsRead, k);
    }
    finish(s, "Reading config complete...");
}

namespace {

// The configuration stage of a chip with a device ID: the ID words and the
// configuration words are programmed and verified, the device ID is read.
void writeIdsAndConfigWord(State& s, const DeviceEntry& row) {
    begin(s, "Writing Configmem from Buffer...");
    sendCommand(s, kLoadConfiguration);
    if (s.linkTimeout) {
        return;
    }
    sendLoadConfigurationWord(s);
    const uint32_t base = row.layout.configBase;
    const uint32_t last = row.configWords.empty() ? base + 7 : row.configWords.back().address;
    for (uint32_t address = base; address <= last; ++address) {
        if (address < base + 4 || configWordAt(row, address) != nullptr ||
            (row.configWords.empty() && address == last)) {
            sendCommand(s, kLoadProgramData);
            if (!programAndVerify(s, s.image.word(row.layout.configOffset(address)), address,
                                  kConfVerifyText, row.algorithm.configWaitMs)) {
                return;
            }
        } else if (address == row.layout.deviceIdAddress) {
            sendCommand(s, kReadProgramData);
            s.lastDeviceId = readDataWord(s);
        }
        if (address < last) {
            sendCommand(s, kIncrementAddress);
        }
        progress(s, last - base + 1, address - base);
    }
    finish(s, "Writing config complete...");
}

}  // namespace

namespace {

// The word the stage programs at configBase + k.
uint16_t stageWord(State& s, const DeviceEntry& row, uint32_t k) {
    return static_cast<uint16_t>(s.image.word(row.layout.configOffset(row.layout.configBase + k)));
}

// Where the stage stops to read the chip before it programs on: at 0x2006
// when the image holds a served chip's device ID there, since a chip with
// that ID would then pass the verify of its own read-only word; past the
// stage otherwise, where a chip's ID fails the verify and gets the advice.
uint32_t idCheckIndex(State& s, const DeviceEntry& row) {
    const uint32_t k = row.layout.deviceIdAddress - row.layout.configBase;
    return isServedChipDeviceId(stageWord(s, row, k)) ? k : kConfigWordsWritten;
}

// Reads the chip's word at 0x2006 (the counter there) before it is
// programmed: a served chip's device ID gets the advice to select that chip.
// False after a box.
bool chipHasNoDeviceId(State& s, const DeviceEntry& row) {
    const int32_t read = readItem(s, kReadProgramData);
    if (read < 0) {
        return false;
    }
    if (isServedChipDeviceId(static_cast<uint16_t>(read))) {
        const uint32_t id = row.layout.deviceIdAddress;
        verifyError(s, kConfVerifyText, id, stageWord(s, row, id - row.layout.configBase), read);
        return false;
    }
    return true;
}

// Programs the stage's words from..to-1 in blocks, each verified.
bool configWordsInBlocks(State& s, const DeviceEntry& row, uint32_t from, uint32_t to) {
    return programInBlocks(
        s, 'C', selectedChipFacts(s).wordCycle.ms, to - from,
        [&](uint32_t i) { return stageWord(s, row, from + i); },
        [&](uint32_t i, uint16_t read) {
            const uint32_t k = from + i;
            return verifyBlockWord(s, stageWord(s, row, k), row.layout.configBase + k, read,
                                   kConfVerifyText) &&
                   (progress(s, kConfigWordsWritten, k), true);
        });
}

}  // namespace

void writeConfig(State& s) {
    s.lastVerify = {};
    s.lastDeviceId = -1;
    const DeviceEntry& row = selectedRow(s);
    if (row.rows.any()) {
        writeConfigByRows(s, erasedByTheWrite(s));
        return;
    }
    if (row.algorithm.configStage == ConfigStage::IdsAndConfigWord) {
        writeIdsAndConfigWord(s, row);
        return;
    }
    begin(s, "Writing Configmem from Buffer...");
    sendCommand(s, kLoadConfiguration);
    if (s.linkTimeout) {
        return;
    }
    sendLoadConfigurationWord(s);
    const uint32_t check = idCheckIndex(s, row);
    if (blocksOffered(s)) {
        if (configWordsInBlocks(s, row, 0, check) &&
            (check == kConfigWordsWritten ||
             (chipHasNoDeviceId(s, row) &&
              configWordsInBlocks(s, row, check, kConfigWordsWritten)))) {
            finish(s, "Writing config complete...");
        }
        return;
    }
    for (uint32_t k = 0; k < kConfigWordsWritten; ++k) {
        if (k == check && !chipHasNoDeviceId(s, row)) {
            return;
        }
        sendCommand(s, kLoadProgramData);
        if (!programAndVerify(s, stageWord(s, row, k), row.layout.configBase + k, kConfVerifyText,
                              row.algorithm.configWaitMs)) {
            return;
        }
        sendCommand(s, kIncrementAddress);
        progress(s, kConfigWordsWritten, k);
    }
    finish(s, "Writing config complete...");
}

void beginChipOperation(State& s, const char* startText) {
    begin(s, startText);
}

void finishChipOperation(State& s, const char* completionText) {
    finish(s, completionText);
}

void chipOperationProgress(State& s, uint32_t range, uint32_t item) {
    progress(s, range, item);
}

void failChipVerify(State& s, const char* text, uint32_t address, uint32_t expected, int32_t read) {
    verifyError(s, text, address, expected, read);
}

}  // namespace burnet
