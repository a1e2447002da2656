// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/RowWrites.h"

#include <optional>

#include "chip/BoardBlocks.h"
#include "chip/ChipOperations.h"
#include "chip/ChipSteps.h"
#include "chip/families/RowFacts.h"
#include "link/ProgrammerLink.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr char kCodeVerifyText[] = "Verify error during code programming !!!\n\n";
constexpr char kConfVerifyText[] = "Verify error during conf programming !!!\n\n";
constexpr uint32_t kIdWords = 4;

const DeviceEntry& selectedRow(State& s) {
    return deviceRow(s.devices, s.ui->selectedDevice());
}

void loadWord(State& s, uint8_t load, uint16_t word) {
    sendCommand(s, load);
    sendDataWord(s, word);
}

// Begin Erase of the erase row or cell at the counter: a Load Data first
// tells the chip which memory (DS39607B section 3.4.2.6 note).
void eraseAtCounter(State& s, const RowFacts& rows, uint8_t load) {
    loadWord(s, load, 0x3FFF);
    runRowCycle(s, rows.erase);
}

// Writes the row whose words are loaded, the counter in it.
void writeLoadedRow(State& s, const RowFacts& rows, bool erased) {
    runRowCycle(s, erased || !rows.rewrite.any() ? rows.write : rows.rewrite);
}

// Reads count words from the counter on and compares them; false after
// the verify error's box.
bool verifyWords(State& s, const DeviceEntry& row, uint32_t first, uint32_t count,
                 const std::function<uint16_t(uint32_t)>& wordAt, const char* text) {
    if (blocksOffered(s)) {
        // In the board's read blocks; the first word that differs is said.
        bool differs = false;
        const bool read = readInBlocks(s, kReadProgramData, count, [&](uint32_t i, uint16_t word) {
            const uint16_t expected = wordAt(first + i);
            if (!differs && !readBackHolds(row, first + i, expected, word)) {
                differs = true;
                failChipVerify(s, text, first + i, expected, word);
            }
            chipOperationProgress(s, count, i);
        });
        return read && !differs;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t read = readItem(s, kReadProgramData);
        if (read < 0) {
            return false;
        }
        const uint16_t expected = wordAt(first + i);
        if (!readBackHolds(row, first + i, expected, read)) {
            failChipVerify(s, text, first + i, expected, read);
            return false;
        }
        sendCommand(s, kIncrementAddress);
        chipOperationProgress(s, count, i);
    }
    return true;
}

}  // namespace

void runRowCycle(State& s, const RowCycle& cycle) {
    sendCommand(s, cycle.begin);
    s.clock->sleepMs(cycle.waitMs);
    if (cycle.external()) {
        sendCommand(s, cycle.end);
    }
}

namespace {

// The rows in the programmer board's row frames: each row's last word is
// compared as the board reads it back after the row's cycle.
bool programRowsInFrames(State& s, const RowFrameCycle& frame, uint32_t first, uint32_t count,
                         const std::function<uint16_t(uint32_t)>& wordAt) {
    const DeviceEntry& row = selectedRow(s);
    const uint32_t words = frame.rowWords;
    return programRowsInBlocks(
        s, frame, count / words, [&](uint32_t i) { return wordAt(first + i); },
        [&](uint32_t r, uint16_t read) {
            const uint32_t last = first + (r + 1) * words - 1;
            const uint16_t expected = wordAt(last);
            if (!readBackHolds(row, last, expected, read)) {
                failChipVerify(s, kCodeVerifyText, last, expected, read);
                return false;
            }
            chipOperationProgress(s, count, last - first);
            return true;
        });
}

// The row frame of a cycle, when the rows need nothing between them (no
// Begin Erase of their own) and the board has row frames.
std::optional<RowFrameCycle> rowFrameFor(State& s, const RowFacts& rows, const RowCycle& cycle,
                                         bool eraseRows, uint32_t first, uint32_t count) {
    if (eraseRows || first % rows.words != 0 || count % rows.words != 0) {
        return std::nullopt;
    }
    RowFrameCycle frame;
    frame.loadCommand = kLoadProgramData;
    frame.rowWords = rows.words;
    frame.beginCommand = cycle.begin;
    frame.endCommand = cycle.end;
    frame.beginWaitUs = uint32_t{cycle.waitMs} * 1000;
    if (!rowBlocksOffered(s, frame)) {
        return std::nullopt;
    }
    return frame;
}

}  // namespace

bool programRows(State& s, const RowFacts& rows, uint32_t first, uint32_t count, bool erased,
                 const std::function<uint16_t(uint32_t)>& wordAt) {
    const bool eraseRows = !erased && !rows.rewrite.any() && rows.eraseWords != 0;
    if (const std::optional<RowFrameCycle> frame =
            rowFrameFor(s, rows, erased || !rows.rewrite.any() ? rows.write : rows.rewrite,
                        eraseRows, first, count)) {
        return programRowsInFrames(s, *frame, first, count, wordAt);
    }
    const uint32_t end = first + count;
    for (uint32_t start = first; start < end; start += rows.words) {
        if (start != first) {
            sendCommand(s, kIncrementAddress);
        }
        if (!erased && !rows.rewrite.any() && rows.eraseWords != 0 &&
            (start - first) % rows.eraseWords == 0) {
            eraseAtCounter(s, rows, kLoadProgramData);
        }
        const uint32_t last = std::min(end, start + rows.words);
        for (uint32_t w = start; w < last; ++w) {
            if (w != start) {
                sendCommand(s, kIncrementAddress);
            }
            loadWord(s, kLoadProgramData, wordAt(w));
        }
        if (s.linkTimeout) {
            return false;
        }
        writeLoadedRow(s, rows, erased);
        chipOperationProgress(s, count, last - 1 - first);
    }
    return !s.linkTimeout;
}

void writeCodeByRows(State& s, uint32_t count, bool erased) {
    const DeviceEntry& row = selectedRow(s);
    s.lastVerify = {};
    const auto wordAt = [&](uint32_t w) {
        return static_cast<uint16_t>(s.image.word(row.layout.codeOffset(w)));
    };
    beginChipOperation(s, "Writing Buffer into Code Mem...");
    if (!programRows(s, row.rows, 0, count, erased, wordAt)) {
        return;
    }
    // The counter only moves on: the rows are read back from a new entry.
    enterChipProgramModeAgain(s, kStandardMclrWaits);
    if (verifyWords(s, row, 0, count, wordAt, kCodeVerifyText)) {
        finishChipOperation(s, "Writing Code complete...");
    }
}

void writeDataByRows(State& s, bool erased) {
    const DeviceEntry& row = selectedRow(s);
    const RowFacts& rows = row.rows;
    const uint32_t cells = row.dataBytes;
    beginChipOperation(s, "Writing Buffer to Data Area...");
    const RowCycle& cycle = erased || !rows.rewrite.any() ? rows.cell : rows.rewrite;
    RowFrameCycle frame;
    frame.loadCommand = kLoadDataMemory;
    frame.beginCommand = cycle.begin;
    frame.endCommand = cycle.end;
    frame.beginWaitUs = uint32_t{cycle.waitMs} * 1000;
    if ((erased || rows.rewrite.any()) && rowBlocksOffered(s, frame)) {
        // A cell a row in the board's row frames; the data cells are not
        // verified, as with single frames.
        if (programRowsInBlocks(
                s, frame, cells,
                [&](uint32_t c) {
                    return static_cast<uint16_t>(s.image.at(row.layout.dataOffset(c)));
                },
                [&](uint32_t c, uint16_t) { return chipOperationProgress(s, cells, c), true; })) {
            finishChipOperation(s, "Writing Data complete...");
        }
        return;
    }
    for (uint32_t c = 0; c < cells; ++c) {
        if (!erased && !rows.rewrite.any() && !rows.cell.erases) {
            eraseAtCounter(s, rows, kLoadDataMemory);
        }
        loadWord(s, kLoadDataMemory, s.image.at(row.layout.dataOffset(c)));
        if (s.linkTimeout) {
            return;
        }
        runRowCycle(s, erased || !rows.rewrite.any() ? rows.cell : rows.rewrite);
        sendCommand(s, kIncrementAddress);
        chipOperationProgress(s, cells, c);
    }
    finishChipOperation(s, "Writing Data complete...");
}

void writeConfigByRows(State& s, bool erased) {
    const DeviceEntry& row = selectedRow(s);
    const RowFacts& rows = row.rows;
    s.lastVerify = {};
    s.lastDeviceId = -1;
    const auto wordAt = [&](uint32_t address) {
        return static_cast<uint16_t>(s.image.word(row.layout.configOffset(address)));
    };
    beginChipOperation(s, "Writing Configmem from Buffer...");
    sendCommand(s, kLoadConfiguration);
    if (s.linkTimeout) {
        return;
    }
    sendLoadConfigurationWord(s);
    // The ID words are one row (0x2000-0x2003), or a word a cycle on the
    // chips that take configuration memory so; the configuration words go
    // each with the counter on it. Only Begin Erase can erase them first.
    const bool erasesInPlace = !erased && !rows.rewrite.any() && !rows.configWordsSingly;
    if (erasesInPlace) {
        eraseAtCounter(s, rows, kLoadProgramData);
    }
    for (uint32_t address = 0x2000; address < 0x2000 + kIdWords; ++address) {
        if (address != 0x2000) {
            sendCommand(s, kIncrementAddress);
        }
        loadWord(s, kLoadProgramData, wordAt(address));
        if (rows.configWordsSingly) {
            writeLoadedRow(s, rows, erased);
        }
    }
    if (!rows.configWordsSingly) {
        writeLoadedRow(s, rows, erased);
    }
    // Each configuration word on its own, the counter on it.
    uint32_t counter = 0x2000 + kIdWords - 1;
    for (const uint32_t address : configWordAddresses(row)) {
        for (; counter < address; ++counter) {
            sendCommand(s, kIncrementAddress);
        }
        if (erasesInPlace) {
            eraseAtCounter(s, rows, kLoadProgramData);
        }
        loadWord(s, kLoadProgramData, wordAt(address));
        writeLoadedRow(s, rows, erased);
    }
    if (s.linkTimeout) {
        return;
    }
    enterChipProgramModeAgain(s, kStandardMclrWaits);
    sendCommand(s, kLoadConfiguration);
    sendLoadConfigurationWord(s);
    if (!verifyWords(s, row, 0x2000, kIdWords, wordAt, kConfVerifyText)) {
        return;
    }
    sendCommand(s, kIncrementAddress);
    sendCommand(s, kIncrementAddress);
    s.lastDeviceId = readItem(s, kReadProgramData);
    sendCommand(s, kIncrementAddress);
    counter = kConfigWordAddress;
    for (const uint32_t address : configWordAddresses(row)) {
        for (; counter < address; ++counter) {
            sendCommand(s, kIncrementAddress);
        }
        if (!verifyWords(s, row, address, 1, wordAt, kConfVerifyText)) {
            return;
        }
        ++counter;  // the verify stepped on
    }
    finishChipOperation(s, "Writing config complete...");
}

std::vector<uint32_t> configWordAddresses(const DeviceEntry& row) {
    std::vector<uint32_t> addresses;
    for (const ChipConfigWord& word : row.configWords) {
        addresses.push_back(word.address);
    }
    if (addresses.empty()) {
        addresses.push_back(kConfigWordAddress);
    }
    return addresses;
}

}  // namespace burnet
