// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/EnhancedFastWrite.h"

#include "chip/families/EnhancedSteps.h"

namespace burnet {

namespace {

using namespace enhanced;

// The address counter as the host moves it: forward by Increment Address,
// back only by Reset Address.
struct Counter {
    LinkState& s;
    uint32_t at = 0;

    void reset() {
        sendCommand(s, kEnhancedResetAddress);
        at = 0;
    }
    void moveTo(uint32_t target) {
        if (target < at) {
            reset();
        }
        increments(s, target - at);
        at = target;
    }
};

bool sameWords(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, uint32_t from,
               uint32_t count) {
    for (uint32_t i = from; i < from + count; ++i) {
        if ((a[i] & kBlank) != (b[i] & kBlank)) {
            return false;
        }
    }
    return true;
}

// A word the chip holds that programming cannot turn into the wanted one.
bool needsErase(const std::vector<uint16_t>& chip, const std::vector<uint16_t>& want, uint32_t from,
                uint32_t count) {
    for (uint32_t i = from; i < from + count; ++i) {
        if ((want[i] & ~chip[i] & kBlank) != 0) {
            return true;
        }
    }
    return false;
}

// One erase row: erased first where a bit must be set, then each group of
// latches that differs (or, after the erase, that holds anything) written.
void writeRow(Counter& pc, const EnhancedChip& chip, const std::vector<uint16_t>& now,
              const std::vector<uint16_t>& want, uint32_t row) {
    const uint32_t rowWords = chip.rowWords.value;
    const uint32_t latches = chip.latchWords.value;
    const bool erase = needsErase(now, want, row, rowWords);
    if (erase) {
        pc.moveTo(row);
        sendCommand(pc.s, kEnhancedRowErase);
        waitUs(pc.s, chip.rowErase.us);
    }
    for (uint32_t group = row; group < row + rowWords && !failed(pc.s); group += latches) {
        if (erase ? rowBlank(want, group, latches) : sameWords(now, want, group, latches)) {
            continue;
        }
        pc.moveTo(group);
        for (uint32_t i = 0; i < latches; ++i) {
            load(pc.s, kEnhancedLoadProgram, want[group + i] & kBlank);
            if (i + 1 < latches) {
                sendCommand(pc.s, kEnhancedIncrement);
                ++pc.at;
            }
        }
        program(pc.s, chip.programCycle.us);
    }
}

bool verifyRow(Counter& pc, const EnhancedChip& chip, const std::vector<uint16_t>& want,
               uint32_t row) {
    pc.moveTo(row);
    for (uint32_t a = row; a < row + chip.rowWords.value; ++a) {
        const int32_t read = readWord(pc.s, kEnhancedReadProgram);
        if (read < 0 || read != (want[a] & kBlank)) {
            verifyFailed(pc.s, "program memory", a, want[a] & kBlank, read);
            return false;
        }
        sendCommand(pc.s, kEnhancedIncrement);
        ++pc.at;
    }
    return !failed(pc.s);
}

bool writeDifferingProgram(LinkState& s, const EnhancedChip& chip, const EnhancedImage& now,
                           const EnhancedImage& image, const EnhancedProgress& progress) {
    const uint32_t words = chip.programWords.value;
    const uint32_t rowWords = chip.rowWords.value;
    std::vector<uint32_t> written;
    Counter pc{s};
    pc.reset();
    for (uint32_t row = 0; row < words && !failed(s); row += rowWords) {
        if (!sameWords(now.program, image.program, row, rowWords)) {
            writeRow(pc, chip, now.program, image.program, row);
            written.push_back(row);
        }
        if (progress) {
            progress(words, row + rowWords);
        }
    }
    for (const uint32_t row : written) {
        if (failed(s) || !verifyRow(pc, chip, image.program, row)) {
            return false;
        }
    }
    return !failed(s);
}

bool writeDifferingIds(LinkState& s, const EnhancedChip& chip, const EnhancedImage& now,
                       const EnhancedImage& image) {
    if (now.ids == image.ids) {
        return true;
    }
    toConfigurationMemory(s);
    sendCommand(s, kEnhancedRowErase);  // at 8000h: the user IDs alone
    waitUs(s, chip.rowErase.us);
    return writeIdsEntered(s, chip, image);
}

bool writeDifferingCells(LinkState& s, const EnhancedChip& chip, const EnhancedImage& now,
                         const EnhancedImage& image) {
    sendCommand(s, kEnhancedResetAddress);
    for (uint32_t c = 0; c < chip.dataCells.value && !failed(s); ++c) {
        if (now.data[c] != image.data[c]) {
            // The internally timed write erases the cell first.
            load(s, kEnhancedLoadData, image.data[c]);
            program(s, chip.cellCycle.us);
            const int32_t read = readWord(s, kEnhancedReadData);
            if (read < 0 || (read & 0xFF) != image.data[c]) {
                verifyFailed(s, "data memory", c, image.data[c], read);
                return false;
            }
        }
        sendCommand(s, kEnhancedIncrement);
    }
    return !failed(s);
}

bool configDiffers(const EnhancedChip& chip, const EnhancedImage& now, const EnhancedImage& image) {
    return ((now.config1 ^ image.config1) & chip.config1Mask.value) != 0 ||
           ((now.config2 ^ image.config2) & chip.config2Mask.value) != 0;
}

// Whether a row or the user IDs must be erased where no document gives the
// row a Row Erase takes.
bool erasesUnknownRows(const EnhancedChip& chip, const EnhancedImage& now,
                       const EnhancedImage& image) {
    if (chip.rowSizeDocumented) {
        return false;
    }
    for (uint32_t row = 0; row < chip.programWords.value; row += chip.rowWords.value) {
        if (needsErase(now.program, image.program, row, chip.rowWords.value)) {
            return true;
        }
    }
    for (uint32_t i = 0; i < kEnhancedIdWords; ++i) {
        if ((image.ids[i] & ~now.ids[i] & kBlank) != 0) {
            return true;
        }
    }
    return false;
}

bool isProtected(const EnhancedImage& now) {
    const uint16_t both = kEnhancedCpBit | kEnhancedCpdBit;
    return (now.config1 & both) != both;
}

bool writeAllEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                     const EnhancedProgress& progress) {
    bulkEraseEntered(s, chip);
    return writeProgramEntered(s, chip, image, progress) &&
           verifyProgramEntered(s, chip, image, nullptr) && writeIdsEntered(s, chip, image) &&
           writeDataEntered(s, chip, image) && writeConfigWordsEntered(s, chip, image);
}

}  // namespace

bool fastWriteEnhanced(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                       const MclrWaits& entry, const EnhancedProgress& progress) {
    EnhancedIdentity before;
    EnhancedImage now = erasedEnhancedImage(chip);
    if (!enter(s, entry) || !readIdentityEntered(s, before) ||
        !checkEnhancedDeviceId(s, chip, before) || !readAllEntered(s, chip, now, {})) {
        leaveProgramMode(s);
        return false;
    }
    const bool written =
        configDiffers(chip, now, image) || isProtected(now) || erasesUnknownRows(chip, now, image)
            ? writeAllEntered(s, chip, image, progress)
            : writeDifferingProgram(s, chip, now, image, progress) &&
                  writeDifferingIds(s, chip, now, image) &&
                  writeDifferingCells(s, chip, now, image);
    if (!written) {
        leaveProgramMode(s);
        return false;
    }
    EnhancedIdentity after;
    const bool read = readIdentityEntered(s, after);
    leaveProgramMode(s);
    return read && calibrationKept(s, before, after) && !failed(s);
}

}  // namespace burnet
