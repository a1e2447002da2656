// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/RowFastWrite.h"

#include <algorithm>
#include <vector>

#include "chip/BoardBlocks.h"
#include "chip/ChipOperations.h"
#include "chip/ChipSteps.h"
#include "chip/DeviceId.h"
#include "chip/families/RowFacts.h"
#include "chip/families/RowWrites.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr uint32_t kFirstConfigAddress = 0x2000;
constexpr uint32_t kIdWords = 4;
constexpr int32_t kErasedWord = 0x3FFF;
constexpr uint16_t kCellBits = 0xFF;

struct Job {
    State& s;
    const ImageMask& named;
    const DeviceEntry& row;
    FastWriteResult& result;
    std::vector<int32_t> held;       // program words as the first period read them
    std::vector<int32_t> heldCells;  // and the cells
    int32_t ids[kIdWords] = {};
    int32_t configWord = -1;           // the first configuration word, as read
    std::vector<int32_t> configWords;  // every configuration word, by configWordAddresses
    std::vector<bool> rowWritten;      // by row index, what the second period wrote
    bool cellsErased = false;          // the data memory was bulk erased in the second period
    bool programEraseNeeded = false;   // a configuration word must have a bit set again
    bool configWordsErased = false;    // the program erase took the configuration words

    const RowFacts& rows() const { return row.rows; }
    const ImageLayout& layout() const { return row.layout; }
    bool failed() const { return s.linkTimeout != 0 || s.sessionFailed != 0; }
    bool wordNamed(size_t offset) const { return named[offset] || named[offset + 1]; }
    int32_t wanted(uint32_t w) const {
        const size_t at = layout().codeOffset(w);
        return wordNamed(at) ? s.image.word(at) : held[w];
    }
    bool rowChanges(uint32_t start, uint32_t end) const {
        for (uint32_t w = start; w < end; ++w) {
            if (wanted(w) != held[w]) {
                return true;
            }
        }
        return false;
    }
    bool cellNamed(uint32_t c) const { return named[layout().dataOffset(c)]; }
    uint8_t wantedCell(uint32_t c) const {
        return static_cast<uint8_t>(cellNamed(c) ? s.image.at(layout().dataOffset(c))
                                                 : heldCells[c]);
    }
    int32_t heldCell(uint32_t c) const { return cellsErased ? 0xFF : heldCells[c]; }
    bool rowErasedAsWanted(uint32_t start, uint32_t end) const {
        for (uint32_t w = start; w < end; ++w) {
            if (wanted(w) != kErasedWord) {
                return false;
            }
        }
        return true;
    }
};

void mismatch(Job& j, uint32_t address, bool cell, uint16_t wanted, int32_t read) {
    j.result.mismatches.push_back(ImageDifference{cell ? kCellAddressBase + address : address, cell,
                                                  wanted, static_cast<uint16_t>(read)});
}

void increment(State& s, uint32_t times) {
    for (uint32_t i = 0; i < times; ++i) {
        sendCommand(s, kIncrementAddress);
    }
}

bool loadConfiguration(State& s) {
    sendCommand(s, kLoadConfiguration);
    if (s.linkTimeout != 0) {
        return false;
    }
    sendLoadConfigurationWord(s);
    return true;
}

// Whether an ID word or configuration word the file names must have a bit
// set again, which on a chip that takes them a word a cycle only an erase
// of the chip can do (programming clears bits, never sets them).
bool configNeedsErase(const Job& j, bool ids) {
    if (!j.rows().configWordsSingly) {
        return false;
    }
    auto needsErase = [&](uint32_t address, int32_t held) {
        const size_t at = j.layout().configOffset(address);
        const uint16_t wanted = j.s.image.word(at);
        return j.wordNamed(at) && !readBackHolds(j.row, address, wanted, held) &&
               (held & wanted) != wanted;
    };
    for (uint32_t k = 0; ids && k < kIdWords; ++k) {
        if (needsErase(kFirstConfigAddress + k, j.ids[k])) {
            return true;
        }
    }
    if (ids) {
        return false;
    }
    const std::vector<uint32_t> addresses = configWordAddresses(j.row);
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (needsErase(addresses[i], j.configWords[i])) {
            return true;
        }
    }
    return false;
}

// The first period: every program word and cell, the ID words, the device
// ID and the configuration word; the chip erase when protection demands it.
bool readChip(Job& j, uint32_t words, uint32_t cells) {
    State& s = j.s;
    enterChipProgramMode(s, kFastMclrWaits);
    j.held.assign(words, kErasedWord);
    j.heldCells.assign(cells, 0xFF);
    if (blocksOffered(s)) {
        // In the board's read blocks: the words, then from a new entry the
        // cells (the two memories share the counter).
        if (!readInBlocks(s, kReadProgramData, words,
                          [&](uint32_t a, uint16_t word) { j.held[a] = word; })) {
            return false;
        }
        enterChipProgramModeAgain(s, kFastMclrWaits);
        if (j.failed() || !readInBlocks(s, kReadDataMemory, cells, [&](uint32_t a, uint16_t cell) {
                j.heldCells[a] = cell & kCellBits;
            })) {
            return false;
        }
    }
    for (uint32_t a = 0; !blocksOffered(s) && a < std::max(words, cells); ++a) {
        if (a < words) {
            j.held[a] = readItem(s, kReadProgramData);
        }
        if (a < cells) {
            j.heldCells[a] = readItem(s, kReadDataMemory) & kCellBits;
        }
        if (j.failed()) {
            return false;
        }
        sendCommand(s, kIncrementAddress);
    }
    if (!loadConfiguration(s)) {
        return false;
    }
    for (uint32_t k = 0; k < kIdWords; ++k) {
        j.ids[k] = readItem(s, kReadProgramData);
        sendCommand(s, kIncrementAddress);
    }
    increment(s, kDeviceIdAddress - kFirstConfigAddress - kIdWords);
    const int32_t deviceId = readItem(s, kReadProgramData);
    uint32_t counter = kDeviceIdAddress;
    for (const uint32_t address : configWordAddresses(j.row)) {
        increment(s, address - counter);
        counter = address;
        j.configWords.push_back(readItem(s, kReadProgramData));
    }
    j.configWord = j.configWords.front();
    if (j.failed()) {
        return false;
    }
    if (!deviceIdReadAllowsWork(s, j.row, ChipWork::Write, deviceId)) {
        leaveProgramMode(s);
        return false;
    }
    const size_t at = j.layout().configOffset(kConfigWordAddress);
    EraseNeed need = fastWriteEraseNeed(j.row, static_cast<uint16_t>(j.configWord), j.wordNamed(at),
                                        s.image.word(at));
    // A row that changes is erased on its own: only protection needs the
    // chip erase.
    j.result.eraseNeed = need == EraseNeed::CycleWritesOnly ? EraseNeed::None : need;
    // An ID word takes only the chip erase; a configuration word the
    // program memory's bulk erase, after which every row is written back.
    if (j.result.eraseNeed == EraseNeed::None && configNeedsErase(j, true)) {
        j.result.eraseNeed = EraseNeed::CycleWritesOnly;
    }
    j.programEraseNeeded = j.result.eraseNeed == EraseNeed::None && configNeedsErase(j, false);
    if (j.result.eraseNeed == EraseNeed::None) {
        return true;
    }
    if (!s.options.autoChipErase) {
        j.result.eraseRefused = true;
        leaveProgramMode(s);
        return false;
    }
    runEraseSequence(s, j.row.facts->chipErase, j.row.cycle.eraseMs);
    j.result.erased = true;
    std::fill(j.held.begin(), j.held.end(), kErasedWord);
    std::fill(j.heldCells.begin(), j.heldCells.end(), 0xFF);
    std::fill(std::begin(j.ids), std::end(j.ids), kErasedWord);
    j.configWord = kErasedWord;
    std::fill(j.configWords.begin(), j.configWords.end(), kErasedWord);
    return !j.failed();
}

// The chip time of writing what changes as it stands, against a bulk erase
// of program memory and a write of every row not left erased.
bool bulkEraseIsQuicker(const Job& j, uint32_t words) {
    const RowFacts& rows = j.rows();
    const uint32_t unit = rows.rewrite.any() ? rows.words : rows.eraseWords;
    uint64_t asItStands = 0;
    uint64_t afterErase = j.row.cycle.eraseMs;
    for (uint32_t start = 0; start < words; start += rows.words) {
        const uint32_t end = std::min(words, start + rows.words);
        if (!j.rowErasedAsWanted(start, end)) {
            afterErase += rows.write.waitMs;
        }
    }
    for (uint32_t start = 0; start < words; start += unit) {
        const uint32_t end = std::min(words, start + unit);
        if (!j.rowChanges(start, end)) {
            continue;
        }
        if (rows.rewrite.any()) {
            asItStands += rows.rewrite.waitMs;
            continue;
        }
        asItStands += rows.erase.waitMs;
        for (uint32_t r = start; r < end; r += rows.words) {
            asItStands +=
                j.rowErasedAsWanted(r, std::min(end, r + rows.words)) ? 0 : rows.write.waitMs;
        }
    }
    return afterErase < asItStands;
}

// The same for the data memory: each changed cell as it stands, against a
// bulk erase and a write of every cell not left erased.
bool dataEraseIsQuicker(const Job& j, uint32_t cells) {
    const RowFacts& rows = j.rows();
    uint64_t asItStands = 0;
    uint64_t afterErase = j.row.cycle.eraseMs;
    for (uint32_t c = 0; c < cells; ++c) {
        afterErase += j.wantedCell(c) != 0xFF ? rows.cell.waitMs : 0;
        if (j.wantedCell(c) == j.heldCells[c]) {
            continue;
        }
        asItStands += j.heldCells[c] == 0xFF || rows.cell.erases ? rows.cell.waitMs
                      : rows.rewrite.any()                       ? rows.rewrite.waitMs
                                           : rows.erase.waitMs + rows.cell.waitMs;
    }
    return afterErase < asItStands;
}

// The row frame's cycle for a row as the fast write takes it: the plain
// write after an erase, the rewrite otherwise where the chip has one.
RowFrameCycle rowFrame(const Job& j, bool erased) {
    const RowFacts& cycles = j.rows();
    const RowCycle& cycle = erased || !cycles.rewrite.any() ? cycles.write : cycles.rewrite;
    RowFrameCycle frame;
    frame.rowWords = cycles.words;
    frame.beginCommand = cycle.begin;
    frame.endCommand = cycle.end;
    frame.beginWaitUs = uint32_t{cycle.waitMs} * 1000;
    return frame;
}

// The row frame of a data cell written in place of an erased one: a row of
// one word in the data memory.
RowFrameCycle cellFrame(const Job& j) {
    const RowCycle& cycle = j.rows().cell;
    RowFrameCycle frame;
    frame.loadCommand = kLoadDataMemory;
    frame.beginCommand = cycle.begin;
    frame.endCommand = cycle.end;
    frame.beginWaitUs = uint32_t{cycle.waitMs} * 1000;
    return frame;
}

// Whole rows that follow one another, from start, for the board's row
// frames: a run of them goes in as few frames as the board takes.
struct RowRun {
    uint32_t start = 0;
    uint32_t rows = 0;
    bool erased = false;
};

// Writes the run in row frames, each row's last word read back and
// compared; the counter ends past the run. False after the verify error's
// box or a link failure.
bool writeRunInFrames(Job& j, const RowRun& run) {
    const uint32_t rowWords = j.rows().words;
    return programRowsInBlocks(
        j.s, rowFrame(j, run.erased), run.rows,
        [&](uint32_t i) { return static_cast<uint16_t>(j.wanted(run.start + i)); },
        [&](uint32_t row, uint16_t read) {
            const uint32_t last = run.start + (row + 1) * rowWords - 1;
            const uint16_t expected = static_cast<uint16_t>(j.wanted(last));
            if (!readBackHolds(j.row, last, expected, read)) {
                failChipVerify(j.s, "Verify error during code programming !!!\n\n", last, expected,
                               read);
                return false;
            }
            j.rowWritten[last / rowWords] = true;
            ++j.result.rowsWritten;
            return true;
        });
}

// Loads and writes the row from start by the link's plain frames, the
// counter on start; the counter ends on the row's last word.
uint32_t writeRow(Job& j, uint32_t start, uint32_t end, bool erased) {
    for (uint32_t w = start; w < end; ++w) {
        if (w != start) {
            sendCommand(j.s, kIncrementAddress);
        }
        sendCommand(j.s, kLoadProgramData);
        sendDataWord(j.s, static_cast<uint16_t>(j.wanted(w)));
    }
    const RowFacts& rows = j.rows();
    runRowCycle(j.s, erased || !rows.rewrite.any() ? rows.write : rows.rewrite);
    j.rowWritten[start / rows.words] = true;
    ++j.result.rowsWritten;
    return end - 1;
}

// The second period: the rows that change, a bulk erase first when that is
// quicker, an erase row before its rows where the write does not erase.
bool writeRows(Job& j, uint32_t words, uint32_t cells) {
    State& s = j.s;
    const RowFacts& rows = j.rows();
    bool erased = j.result.erased;
    if (!erased && dataEraseIsQuicker(j, cells)) {
        runEraseSequence(s, j.row.facts->dataErase, j.row.cycle.eraseMs);
        j.cellsErased = true;
    }
    if (!erased && (j.programEraseNeeded || bulkEraseIsQuicker(j, words))) {
        runEraseSequence(s, j.row.facts->programErase, j.row.cycle.eraseMs);
        j.result.programMemoryErased = true;
        j.configWordsErased = rows.bulkSelfTimed;
        erased = true;
    }
    // Every row an erase took is read back in the third period, written or
    // left erased.
    j.rowWritten.assign((words + rows.words - 1) / rows.words, erased);
    uint32_t counter = 0;
    auto moveTo = [&](uint32_t address) {
        increment(s, address - counter);
        counter = address;
    };
    // Whole rows for the board's row frames wait here while the next row
    // follows on; anything else the loop sends goes after them.
    RowRun run;
    auto flush = [&] {
        if (run.rows != 0) {
            writeRunInFrames(j, run);
            counter = run.start + run.rows * rows.words;
            run.rows = 0;
        }
    };
    // After an erase a row goes in when it is not to stay erased; otherwise
    // when it changes, its erase row (or the row itself) erased first.
    const uint32_t unit = erased || rows.rewrite.any() ? rows.words : rows.eraseWords;
    for (uint32_t block = 0; block < words; block += unit) {
        const uint32_t blockEnd = std::min(words, block + unit);
        const bool changes =
            erased ? !j.rowErasedAsWanted(block, blockEnd) : j.rowChanges(block, blockEnd);
        if (!changes) {
            continue;
        }
        bool blockErased = erased;
        if (!erased && !rows.rewrite.any()) {
            flush();
            moveTo(block);
            sendCommand(s, kLoadProgramData);
            sendDataWord(s, 0x3FFF);
            runRowCycle(s, rows.erase);
            blockErased = true;
        }
        for (uint32_t start = block; start < blockEnd; start += rows.words) {
            const uint32_t end = std::min(blockEnd, start + rows.words);
            if (blockErased && j.rowErasedAsWanted(start, end)) {
                j.rowWritten[start / rows.words] = true;
                continue;
            }
            if (end - start == rows.words && rowBlocksOffered(s, rowFrame(j, blockErased))) {
                if (run.rows != 0 &&
                    (run.start + run.rows * rows.words != start || run.erased != blockErased)) {
                    flush();
                }
                if (run.rows == 0) {
                    moveTo(start);
                    run.start = start;
                    run.erased = blockErased;
                }
                ++run.rows;
                continue;
            }
            flush();
            moveTo(start);
            counter = writeRow(j, start, end, blockErased);
        }
        if (j.failed()) {
            return false;
        }
        s.ui->setProgress(static_cast<uint16_t>(words / 16 + 1), static_cast<int32_t>(block / 16));
    }
    flush();
    if (j.failed()) {
        return false;
    }
    // The ID words: one row, written when one of them changes.
    bool idsChange = false;
    for (uint32_t k = 0; k < kIdWords; ++k) {
        const size_t at = j.layout().configOffset(kFirstConfigAddress + k);
        idsChange = idsChange || (j.wordNamed(at) && s.image.word(at) != j.ids[k]);
    }
    if (idsChange) {
        if (!loadConfiguration(s)) {
            return false;
        }
        if (!j.result.erased && !rows.rewrite.any() && !rows.configWordsSingly) {
            sendCommand(s, kLoadProgramData);
            sendDataWord(s, 0x3FFF);
            runRowCycle(s, rows.erase);
        }
        const bool idsErased = j.result.erased || !rows.rewrite.any();
        for (uint32_t k = 0; k < kIdWords; ++k) {
            const size_t at = j.layout().configOffset(kFirstConfigAddress + k);
            if (k != 0) {
                sendCommand(s, kIncrementAddress);
            }
            sendCommand(s, kLoadProgramData);
            sendDataWord(s, static_cast<uint16_t>(j.wordNamed(at) ? s.image.word(at) : j.ids[k]));
            if (rows.configWordsSingly) {
                runRowCycle(s, rows.write);
            }
        }
        if (!rows.configWordsSingly) {
            runRowCycle(s, idsErased ? rows.write : rows.rewrite);
        }
    }
    return !j.failed();
}

// Brings the data cell at the counter to wanted and reads it back.
bool bringCell(Job& j, uint32_t cell) {
    State& s = j.s;
    const uint8_t wanted = j.wantedCell(cell);
    if (j.heldCell(cell) == wanted) {
        j.result.cellsSkipped += j.cellNamed(cell) ? 1 : 0;
        return true;
    }
    const RowFacts& rows = j.rows();
    const bool erased = j.result.erased || j.heldCell(cell) == 0xFF || rows.cell.erases;
    if (!erased && !rows.rewrite.any()) {
        sendCommand(s, kLoadDataMemory);
        sendDataWord(s, 0x3FFF);
        runRowCycle(s, rows.erase);
    }
    sendCommand(s, kLoadDataMemory);
    sendDataWord(s, wanted);
    runRowCycle(s, erased || !rows.rewrite.any() ? rows.cell : rows.rewrite);
    j.result.cellsProgrammed += j.cellNamed(cell) ? 1 : 0;
    const int32_t read = readItem(s, kReadDataMemory);
    if (j.failed()) {
        return false;
    }
    if ((read & kCellBits) != wanted) {
        mismatch(j, cell, true, wanted, read & kCellBits);
    }
    return true;
}

// The cells from first on that change and need no erase of their own, up
// to last: a cell's load, its cycle and its read each, which the board's
// row frames of one data word carry. 0 when the board has none.
uint32_t cellRunForFrames(Job& j, uint32_t first, uint32_t last) {
    const RowFacts& rows = j.rows();
    if (!rowBlocksOffered(j.s, cellFrame(j))) {
        return 0;
    }
    uint32_t n = 0;
    for (uint32_t c = first;
         c < last && (j.cellNamed(c) || j.cellsErased) && j.heldCell(c) != j.wantedCell(c) &&
         (j.result.erased || j.heldCell(c) == 0xFF || rows.cell.erases);
         ++c) {
        ++n;
    }
    return n;
}

// Writes count cells from first in the board's row frames, each read back
// and compared; the counter ends past them.
bool writeCellsInFrames(Job& j, uint32_t first, uint32_t count) {
    const bool done = programRowsInBlocks(
        j.s, cellFrame(j), count, [&](uint32_t i) { return j.wantedCell(first + i); },
        [&](uint32_t i, uint16_t read) {
            const uint32_t cell = first + i;
            j.result.cellsProgrammed += j.cellNamed(cell) ? 1 : 0;
            if ((read & kCellBits) != j.wantedCell(cell)) {
                mismatch(j, cell, true, j.wantedCell(cell), read & kCellBits);
            }
            return true;
        });
    return done && !j.failed();
}

// Brings the configuration word at the counter to the file's and reads it
// back; one the file does not name must read as it did.
bool bringConfigWord(Job& j, uint32_t address, int32_t before) {
    State& s = j.s;
    const RowFacts& rows = j.rows();
    const size_t at = j.layout().configOffset(address);
    const uint16_t wanted = static_cast<uint16_t>(j.wordNamed(at) ? s.image.word(at) : before);
    // After the program erase took it, a word the file does not name is
    // written back as it was.
    const int32_t held = j.configWordsErased ? kErasedWord : before;
    if (readBackHolds(j.row, address, wanted, held)) {
        j.result.wordsSkipped += j.wordNamed(at) ? 1 : 0;
    } else {
        const bool erased = j.result.erased || !rows.rewrite.any();
        if (!j.result.erased && !rows.rewrite.any() && !rows.configWordsSingly) {
            sendCommand(s, kLoadProgramData);
            sendDataWord(s, 0x3FFF);
            runRowCycle(s, rows.erase);
        }
        sendCommand(s, kLoadProgramData);
        sendDataWord(s, wanted);
        runRowCycle(s, erased ? rows.write : rows.rewrite);
        j.result.wordsProgrammed += j.wordNamed(at) ? 1 : 0;
    }
    const int32_t read = readItem(s, kReadProgramData);
    if (j.failed()) {
        return false;
    }
    if (!readBackHolds(j.row, address, wanted, read)) {
        mismatch(j, address, false, wanted, read);
    }
    return true;
}

// The third period: every word of the rows written read back, the named
// cells brought, the ID words read back and the configuration word written
// last, when every word it might protect has been read.
bool verifyAndFinish(Job& j, uint32_t words, uint32_t cells) {
    State& s = j.s;
    const RowFacts& rows = j.rows();
    uint32_t end = 0;
    for (uint32_t r = 0; r < j.rowWritten.size(); ++r) {
        end = j.rowWritten[r] ? std::min(words, (r + 1) * rows.words) : end;
    }
    for (uint32_t c = 0; c < cells; ++c) {
        end = j.cellNamed(c) || j.cellsErased ? std::max(end, c + 1) : end;
    }
    for (uint32_t w = 0; w < words; ++w) {
        if (j.wordNamed(j.layout().codeOffset(w))) {
            ++(j.wanted(w) == j.held[w] ? j.result.wordsSkipped : j.result.wordsProgrammed);
        }
    }
    if (blocksOffered(s)) {
        // The words in the board's read blocks, then from a new entry the
        // cells (the two memories share the counter).
        const bool read =
            readInBlocks(s, kReadProgramData, std::min(end, words), [&](uint32_t a, uint16_t word) {
                if (j.rowWritten[a / rows.words] && word != j.wanted(a)) {
                    mismatch(j, a, false, static_cast<uint16_t>(j.wanted(a)), word);
                }
            });
        if (!read) {
            return false;
        }
        enterChipProgramModeAgain(s, kFastMclrWaits);
        for (uint32_t a = 0; a < std::min(end, cells);) {
            const uint32_t run = cellRunForFrames(j, a, std::min(end, cells));
            if (run != 0) {
                if (!writeCellsInFrames(j, a, run)) {
                    return false;
                }
                a += run;
                continue;
            }
            if ((j.cellNamed(a) || j.cellsErased) && !bringCell(j, a)) {
                return false;
            }
            sendCommand(s, kIncrementAddress);
            ++a;
        }
    }
    for (uint32_t a = 0; !blocksOffered(s) && a < end; ++a) {
        if (a < words && j.rowWritten[a / rows.words]) {
            const int32_t read = readItem(s, kReadProgramData);
            if (j.failed()) {
                return false;
            }
            if (read != j.wanted(a)) {
                mismatch(j, a, false, static_cast<uint16_t>(j.wanted(a)), read);
            }
        }
        if (a < cells && (j.cellNamed(a) || j.cellsErased) && !bringCell(j, a)) {
            return false;
        }
        sendCommand(s, kIncrementAddress);
    }
    if (!loadConfiguration(s)) {
        return false;
    }
    for (uint32_t k = 0; k < kIdWords; ++k) {
        const size_t at = j.layout().configOffset(kFirstConfigAddress + k);
        const int32_t read = readItem(s, kReadProgramData);
        const int32_t wanted = j.wordNamed(at) ? s.image.word(at) : j.ids[k];
        if (j.wordNamed(at)) {
            ++(wanted == j.ids[k] ? j.result.wordsSkipped : j.result.wordsProgrammed);
        }
        if (!j.failed() && read != wanted) {
            mismatch(j, kFirstConfigAddress + k, false, static_cast<uint16_t>(wanted), read);
        }
        sendCommand(s, kIncrementAddress);
    }
    // Each configuration word in turn, after every word it might protect
    // has been read back.
    const std::vector<uint32_t> addresses = configWordAddresses(j.row);
    uint32_t counter = kFirstConfigAddress + kIdWords;
    for (size_t i = 0; i < addresses.size(); ++i) {
        const uint32_t address = addresses[i];
        increment(s, address - counter);
        counter = address;
        if (!bringConfigWord(j, address, j.configWords[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool rowFastWrite(State& s, const ImageMask& named, FastWriteResult& result) {
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    Job job{s, named, row, result, {}, {}, {}, -1, {}, {}};
    const uint32_t words = std::min<uint32_t>(row.codeWords, row.layout.codeSlots);
    const uint32_t cells = std::min<uint32_t>(row.dataBytes, row.layout.dataCells);
    if (!readChip(job, words, cells)) {
        return false;
    }
    enterChipProgramModeAgain(s, kFastMclrWaits);
    if (job.failed() || !writeRows(job, words, cells)) {
        return false;
    }
    enterChipProgramModeAgain(s, kFastMclrWaits);
    if (job.failed() || !verifyAndFinish(job, words, cells)) {
        return false;
    }
    leaveProgramMode(s);
    return !job.failed();
}

}  // namespace burnet
