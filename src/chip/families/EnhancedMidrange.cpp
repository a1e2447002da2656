// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/EnhancedMidrange.h"

#include <optional>
#include <utility>

#include "chip/BoardBlocks.h"
#include "chip/families/EnhancedSteps.h"

#include "chip/HexText.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace enhanced {

namespace {

// The 6 Increment Address from 8000h to the device ID at 8006h.
constexpr uint32_t kIdToDeviceId = kEnhancedDeviceIdAddress - kEnhancedConfigBase;

}  // namespace

// A wait of at least us microseconds: whole milliseconds slept, the rest in
// ticks of the interval timer, never shorter.
void waitUs(LinkState& s, uint32_t us) {
    s.clock->sleepMs(us / 1000);
    const uint64_t restNs = uint64_t{us % 1000} * 1000;
    for (uint64_t ns = 0; ns < restNs; ns += kTickNs) {
        s.clock->tick();
    }
}

bool failed(const LinkState& s) {
    return s.linkTimeout != 0 || s.sessionFailed != 0;
}

void fail(LinkState& s, const std::string& text) {
    s.ui->messageBox(text, "Burnet Error", BoxStyle::Error, false);
    s.linkTimeout = 1;
    s.sessionFailed = 1;
}

void increments(LinkState& s, uint32_t count) {
    for (uint32_t i = 0; i < count && !failed(s); ++i) {
        sendCommand(s, kEnhancedIncrement);
    }
}

int32_t readWord(LinkState& s, uint8_t command) {
    sendCommand(s, command);
    return readDataWord(s);
}

void load(LinkState& s, uint8_t command, uint16_t word) {
    sendCommand(s, command);
    sendDataWord(s, word);
}

void program(LinkState& s, uint32_t waitUsMax) {
    sendCommand(s, kEnhancedBeginInternal);
    waitUs(s, waitUsMax);
}

bool verifyFailed(LinkState& s, const char* memory, uint32_t address, uint32_t expected,
                  int32_t read) {
    if (read < 0) {
        return true;  // its box has been shown
    }
    fail(s, std::string("Verify error in ") + memory + " at " + hex4(address) + ": wrote " +
                hex4(expected) + ", read " + hex4(static_cast<uint32_t>(read)) + " !!!");
    return true;
}

bool enter(LinkState& s, const MclrWaits& entry) {
    enterProgramMode(s, entry);
    return !failed(s);
}

// The counter at 8000h without a write: Load Configuration's latch is
// written only by a Begin Programming, which does not follow.
void toConfigurationMemory(LinkState& s) {
    load(s, kEnhancedLoadConfiguration, kBlank);
}

bool readIdentityEntered(LinkState& s, EnhancedIdentity& out) {
    toConfigurationMemory(s);
    increments(s, kIdToDeviceId);
    const int32_t id = readWord(s, kEnhancedReadProgram);
    increments(s, kEnhancedCalibration1Address - kEnhancedDeviceIdAddress);
    const int32_t cal1 = readWord(s, kEnhancedReadProgram);
    increments(s, 1);
    const int32_t cal2 = readWord(s, kEnhancedReadProgram);
    if (id < 0 || cal1 < 0 || cal2 < 0 || failed(s)) {
        return false;
    }
    out.deviceId = static_cast<uint16_t>(id);
    out.calibration = {static_cast<uint16_t>(cal1), static_cast<uint16_t>(cal2)};
    return true;
}

void bulkEraseEntered(LinkState& s, const EnhancedChip& chip) {
    // Figure 5-8: from configuration memory, so that the user IDs go too.
    toConfigurationMemory(s);
    sendCommand(s, kEnhancedBulkEraseProgram);
    waitUs(s, chip.bulkErase.us);
    sendCommand(s, kEnhancedBulkEraseData);
    waitUs(s, chip.bulkErase.us);
}

bool rowBlank(const std::vector<uint16_t>& words, uint32_t from, uint32_t count) {
    for (uint32_t i = from; i < from + count; ++i) {
        if ((words[i] & kBlank) != kBlank) {
            return false;
        }
    }
    return true;
}

// The rows from row on that are not blank, up to the end or a blank one.
uint32_t rowsToWrite(const EnhancedImage& image, uint32_t row, uint32_t words, uint32_t latches) {
    uint32_t rows = 0;
    while (row + rows * latches < words &&
           !rowBlank(image.program, row + rows * latches, latches)) {
        ++rows;
    }
    return rows;
}

// The same rows in the programmer board's row frames: runs of rows to
// write, each row's last word compared as the board reads it back; a blank
// row passed over by a read of its words, which moves the counter on.
bool writeProgramInRowFrames(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                             const RowFrameCycle& cycle, const EnhancedProgress& progress) {
    const uint32_t words = chip.programWords.value;
    const uint32_t latches = chip.latchWords.value;
    for (uint32_t row = 0; row < words && !failed(s);) {
        const uint32_t rows = rowsToWrite(image, row, words, latches);
        if (rows == 0) {
            // Blank in the image, and so as the bulk erase left it.
            uint32_t notBlank = words;
            uint16_t found = 0;
            if (!readInBlocks(s, kEnhancedReadProgram, latches, [&](uint32_t i, uint16_t word) {
                    if (word != kBlank && notBlank == words) {
                        notBlank = row + i;
                        found = word;
                    }
                })) {
                return false;
            }
            if (notBlank != words) {
                verifyFailed(s, "program memory", notBlank, kBlank, found);
                return false;
            }
            row += latches;
            continue;
        }
        const bool sent = programRowsInBlocks(
            s, cycle, rows, [&](uint32_t i) { return image.program[row + i] & kBlank; },
            [&](uint32_t r, uint16_t read) {
                const uint32_t last = row + (r + 1) * latches - 1;
                if (read != (image.program[last] & kBlank)) {
                    return !verifyFailed(s, "program memory", last, image.program[last] & kBlank,
                                         read);
                }
                if (progress) {
                    progress(words, last + 1);
                }
                return true;
            });
        if (!sent) {
            return false;
        }
        row += rows * latches;
    }
    return !failed(s);
}

// The program memory a row of latches at a time (Figure 5-4); rows the
// bulk erase left as they should be are passed over.
bool writeProgramEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                         const EnhancedProgress& progress) {
    const uint32_t words = chip.programWords.value;
    const uint32_t latches = chip.latchWords.value;
    sendCommand(s, kEnhancedResetAddress);
    RowFrameCycle cycle;
    cycle.loadCommand = kEnhancedLoadProgram;
    cycle.rowWords = latches;
    cycle.beginCommand = kEnhancedBeginInternal;
    cycle.beginWaitUs = chip.programCycle.us;
    if (rowBlocksOffered(s, cycle)) {
        return writeProgramInRowFrames(s, chip, image, cycle, progress);
    }
    for (uint32_t row = 0; row < words && !failed(s); row += latches) {
        if (rowBlank(image.program, row, latches)) {
            increments(s, latches);
            continue;
        }
        for (uint32_t i = 0; i < latches; ++i) {
            load(s, kEnhancedLoadProgram, image.program[row + i] & kBlank);
            if (i + 1 < latches) {
                sendCommand(s, kEnhancedIncrement);
            }
        }
        program(s, chip.programCycle.us);
        sendCommand(s, kEnhancedIncrement);
        if (progress) {
            progress(words, row + latches);
        }
    }
    return !failed(s);
}

bool verifyProgramEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                          std::vector<uint16_t>* into) {
    sendCommand(s, kEnhancedResetAddress);
    if (blocksOffered(s)) {
        // In the board's read blocks; the first word that differs is said.
        std::optional<std::pair<uint32_t, uint16_t>> differs;
        const bool read = readInBlocks(
            s, kEnhancedReadProgram, chip.programWords.value, [&](uint32_t a, uint16_t word) {
                if (into != nullptr) {
                    (*into)[a] = word;
                } else if (!differs && word != (image.program[a] & kBlank)) {
                    differs = std::make_pair(a, word);
                }
            });
        if (read && differs) {
            verifyFailed(s, "program memory", differs->first,
                         image.program[differs->first] & kBlank, differs->second);
            return false;
        }
        return read && !failed(s);
    }
    for (uint32_t a = 0; a < chip.programWords.value && !failed(s); ++a) {
        const int32_t read = readWord(s, kEnhancedReadProgram);
        if (read < 0) {
            return false;
        }
        if (into != nullptr) {
            (*into)[a] = static_cast<uint16_t>(read);
        } else if (read != (image.program[a] & kBlank)) {
            verifyFailed(s, "program memory", a, image.program[a] & kBlank, read);
            return false;
        }
        sendCommand(s, kEnhancedIncrement);
    }
    return !failed(s);
}

// One word of configuration memory at the counter (Figure 5-5's one-word
// cycle), read back under the mask of its implemented bits.
bool writeConfigWordEntered(LinkState& s, uint32_t address, uint16_t word, uint16_t mask,
                            uint32_t waitUsMax, bool loadConfiguration) {
    load(s, loadConfiguration ? kEnhancedLoadConfiguration : kEnhancedLoadProgram, word);
    program(s, waitUsMax);
    const int32_t read = readWord(s, kEnhancedReadProgram);
    if (read < 0) {
        return false;
    }
    if ((read & mask) != (word & mask)) {
        verifyFailed(s, "configuration memory", address, word, read);
        return false;
    }
    return !failed(s);
}

bool writeIdsEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image) {
    for (uint32_t i = 0; i < kEnhancedIdWords && !failed(s); ++i) {
        if (i > 0) {
            sendCommand(s, kEnhancedIncrement);
        }
        if (!writeConfigWordEntered(s, kEnhancedConfigBase + i, image.ids[i], kBlank,
                                    chip.programCycle.us, i == 0)) {
            return false;
        }
    }
    return true;
}

// The cells in the programmer board's row frames, a cell a row, each read
// back as the board reads it; a run of blank cells passed over by a read.
bool writeDataInRowFrames(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                          const RowFrameCycle& cycle) {
    const uint32_t cells = chip.dataCells.value;
    for (uint32_t c = 0; c < cells && !failed(s);) {
        const bool blank = image.data[c] == kBlankCell;
        uint32_t n = 0;
        while (c + n < cells && (image.data[c + n] == kBlankCell) == blank) {
            ++n;
        }
        bool sent = false;
        if (blank) {
            // As the bulk erase left them.
            uint32_t notBlank = cells;
            uint16_t found = 0;
            sent = readInBlocks(s, kEnhancedReadData, n, [&](uint32_t i, uint16_t read) {
                if ((read & 0xFF) != kBlankCell && notBlank == cells) {
                    notBlank = c + i;
                    found = read;
                }
            });
            if (sent && notBlank != cells) {
                verifyFailed(s, "data memory", notBlank, kBlankCell, found);
                return false;
            }
        } else {
            sent = programRowsInBlocks(
                s, cycle, n, [&](uint32_t i) { return uint16_t{image.data[c + i]}; },
                [&](uint32_t i, uint16_t read) {
                    return (read & 0xFF) == image.data[c + i] ||
                           !verifyFailed(s, "data memory", c + i, image.data[c + i], read);
                });
        }
        if (!sent) {
            return false;
        }
        c += n;
    }
    return !failed(s);
}

bool writeDataEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image) {
    sendCommand(s, kEnhancedResetAddress);
    RowFrameCycle cycle;
    cycle.loadCommand = kEnhancedLoadData;
    cycle.beginCommand = kEnhancedBeginInternal;
    cycle.beginWaitUs = chip.cellCycle.us;
    if (rowBlocksOffered(s, cycle)) {
        return writeDataInRowFrames(s, chip, image, cycle);
    }
    for (uint32_t c = 0; c < chip.dataCells.value && !failed(s); ++c) {
        const uint8_t cell = image.data[c];
        if (cell != kBlankCell) {
            load(s, kEnhancedLoadData, cell);
            program(s, chip.cellCycle.us);
            const int32_t read = readWord(s, kEnhancedReadData);
            if (read < 0) {
                return false;
            }
            if ((read & 0xFF) != cell) {
                verifyFailed(s, "data memory", c, cell, read);
                return false;
            }
        }
        sendCommand(s, kEnhancedIncrement);
    }
    return !failed(s);
}

bool writeConfigWordsEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image) {
    toConfigurationMemory(s);
    increments(s, kEnhancedConfig1Address - kEnhancedConfigBase);
    if (!writeConfigWordEntered(s, kEnhancedConfig1Address, image.config1,
                                static_cast<uint16_t>(chip.config1Mask.value), chip.configCycle.us,
                                false)) {
        return false;
    }
    sendCommand(s, kEnhancedIncrement);
    return writeConfigWordEntered(s, kEnhancedConfig2Address, image.config2,
                                  static_cast<uint16_t>(chip.config2Mask.value),
                                  chip.configCycle.us, false);
}

bool calibrationKept(LinkState& s, const EnhancedIdentity& before, const EnhancedIdentity& after) {
    for (uint32_t i = 0; i < kEnhancedCalibrationWords; ++i) {
        if (before.calibration[i] != after.calibration[i]) {
            fail(s, "The calibration word at " + hex4(kEnhancedCalibration1Address + i) +
                        " changed from " + hex4(before.calibration[i]) + " to " +
                        hex4(after.calibration[i]) +
                        ": the chip's factory trimming may be lost !!!");
            return false;
        }
    }
    return true;
}

// Program memory, the user IDs and configuration words, then the cells.
bool readAllEntered(LinkState& s, const EnhancedChip& chip, EnhancedImage& image,
                    const EnhancedProgress& progress) {
    if (!verifyProgramEntered(s, chip, image, &image.program)) {
        return false;
    }
    if (progress) {
        progress(chip.programWords.value, chip.programWords.value);
    }
    toConfigurationMemory(s);
    for (uint32_t a = kEnhancedConfigBase; a <= kEnhancedConfig2Address && !failed(s); ++a) {
        const int32_t word = readWord(s, kEnhancedReadProgram);
        if (word < 0) {
            return false;
        }
        if (a < kEnhancedConfigBase + kEnhancedIdWords) {
            image.ids[a - kEnhancedConfigBase] = static_cast<uint16_t>(word);
        } else if (a == kEnhancedConfig1Address) {
            image.config1 = static_cast<uint16_t>(word);
        } else if (a == kEnhancedConfig2Address) {
            image.config2 = static_cast<uint16_t>(word);
        }
        sendCommand(s, kEnhancedIncrement);
    }
    sendCommand(s, kEnhancedResetAddress);
    for (uint32_t c = 0; c < chip.dataCells.value && !failed(s); ++c) {
        const int32_t cell = readWord(s, kEnhancedReadData);
        if (cell < 0) {
            return false;
        }
        image.data[c] = static_cast<uint8_t>(cell & 0xFF);
        sendCommand(s, kEnhancedIncrement);
    }
    return !failed(s);
}

}  // namespace enhanced

using enhanced::bulkEraseEntered;
using enhanced::calibrationKept;
using enhanced::enter;
using enhanced::failed;
using enhanced::kBlank;
using enhanced::kBlankCell;
using enhanced::readAllEntered;
using enhanced::readIdentityEntered;
using enhanced::rowBlank;
using enhanced::verifyProgramEntered;
using enhanced::writeConfigWordsEntered;
using enhanced::writeDataEntered;
using enhanced::writeIdsEntered;
using enhanced::writeProgramEntered;

EnhancedImage erasedEnhancedImage(const EnhancedChip& chip) {
    EnhancedImage image;
    image.program.assign(chip.programWords.value, kBlank);
    image.data.assign(chip.dataCells.value, kBlankCell);
    return image;
}

MclrWaits enhancedEntry(bool lowVoltage) {
    MclrWaits waits = kStandardMclrWaits;
    waits.vppFirst = !lowVoltage;
    waits.vppMv = kVpp9Mv;
    waits.lowVoltage = lowVoltage;
    waits.lowVoltageKey = lowVoltage ? kMchpKey : 0;
    return waits;
}

MclrWaits enhancedFastEntry(bool lowVoltage) {
    MclrWaits waits = enhancedEntry(lowVoltage);
    waits.vccMs = 0;
    waits.gndMs = 1;
    waits.vppMs = 1;
    return waits;
}

bool readEnhancedIdentity(LinkState& s, const MclrWaits& entry, EnhancedIdentity& out) {
    if (!enter(s, entry)) {
        return false;
    }
    const bool ok = readIdentityEntered(s, out);
    leaveProgramMode(s);
    return ok && !failed(s);
}

bool checkEnhancedDeviceId(LinkState& s, const EnhancedChip& chip, const EnhancedIdentity& id) {
    const uint16_t dev = id.deviceId & static_cast<uint16_t>(~kEnhancedRevisionMask & 0x3FFF);
    if (dev == chip.deviceId.value) {
        return true;
    }
    std::string other = "no chip of this family";
    for (const EnhancedChip& known : enhancedChips()) {
        if (known.deviceId.value == dev) {
            other = std::string("a ") + known.name;
        }
    }
    s.ui->messageBox("The chip answers with device ID " + hex4(id.deviceId) + " (" + other +
                         "), not the " + chip.name + "'s " + hex4(chip.deviceId.value) +
                         ": nothing was written !!!",
                     "Burnet Error", BoxStyle::Error, false);
    s.linkTimeout = 1;
    s.sessionFailed = 1;
    return false;
}

bool eraseEnhanced(LinkState& s, const EnhancedChip& chip, const MclrWaits& entry,
                   EnhancedIdentity* seen) {
    EnhancedIdentity before;
    EnhancedIdentity after;
    if (!enter(s, entry) || !readIdentityEntered(s, before) ||
        !checkEnhancedDeviceId(s, chip, before)) {
        leaveProgramMode(s);
        return false;
    }
    if (seen != nullptr) {
        *seen = before;
    }
    bulkEraseEntered(s, chip);
    const bool read = readIdentityEntered(s, after);
    leaveProgramMode(s);
    return read && calibrationKept(s, before, after) && !failed(s);
}

bool writeEnhanced(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                   const MclrWaits& entry, const EnhancedProgress& progress,
                   EnhancedIdentity* seen) {
    EnhancedIdentity before;
    if (!enter(s, entry) || !readIdentityEntered(s, before) ||
        !checkEnhancedDeviceId(s, chip, before)) {
        leaveProgramMode(s);
        return false;
    }
    if (seen != nullptr) {
        *seen = before;
    }
    bulkEraseEntered(s, chip);
    const bool written = writeProgramEntered(s, chip, image, progress) &&
                         verifyProgramEntered(s, chip, image, nullptr) &&
                         writeIdsEntered(s, chip, image) && writeDataEntered(s, chip, image) &&
                         writeConfigWordsEntered(s, chip, image);
    if (!written) {
        leaveProgramMode(s);
        return false;
    }
    EnhancedIdentity after;
    const bool read = readIdentityEntered(s, after);
    leaveProgramMode(s);
    return read && calibrationKept(s, before, after) && !failed(s);
}

bool readEnhanced(LinkState& s, const EnhancedChip& chip, EnhancedImage& image,
                  const MclrWaits& entry, const EnhancedProgress& progress) {
    image = erasedEnhancedImage(chip);
    if (!enter(s, entry)) {
        leaveProgramMode(s);
        return false;
    }
    const bool read = readAllEntered(s, chip, image, progress);
    leaveProgramMode(s);
    return read && !failed(s);
}

std::string enhancedCalibrationText(const EnhancedIdentity& id) {
    return "Calibration words: " + hex4(kEnhancedCalibration1Address) + " " +
           hex4(id.calibration[0]) + ", " + hex4(kEnhancedCalibration2Address) + " " +
           hex4(id.calibration[1]);
}

uint64_t enhancedWriteFloorUs(const EnhancedChip& chip, const EnhancedImage& image) {
    uint64_t us = 2 * uint64_t{chip.bulkErase.us};
    for (uint32_t row = 0; row < chip.programWords.value; row += chip.latchWords.value) {
        if (!rowBlank(image.program, row, chip.latchWords.value)) {
            us += chip.programCycle.us;
        }
    }
    us += kEnhancedIdWords * uint64_t{chip.programCycle.us};
    for (const uint8_t cell : image.data) {
        if (cell != kBlankCell) {
            us += chip.cellCycle.us;
        }
    }
    return us + 2 * uint64_t{chip.configCycle.us};
}

}  // namespace burnet
