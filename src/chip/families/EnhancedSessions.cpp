// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/EnhancedSessions.h"

#include "chip/Confirmations.h"
#include "chip/families/EnhancedImageMap.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr char kAborted[] = "Operation aborted after error !!!";

// Shown beside the fields as read; never written back.
void holdCalibration(State& s, const EnhancedIdentity& id) {
    s.calibration = CalibrationValues{};
    s.calibration.held = true;
    s.calibration.word = id.calibration[0];
    s.calibration.nextWord = id.calibration[1];
}

void toImage(State& s, const DeviceEntry& row, const EnhancedImage& chip,
             const EnhancedIdentity& id) {
    const ImageLayout& l = row.layout;
    s.imageLayout = l;
    putEnhancedImage(s.image, l, chip);
    s.image.putWord(l.configOffset(kEnhancedDeviceIdAddress), id.deviceId);
    s.image.putWord(l.configOffset(kEnhancedCalibration1Address), id.calibration[0]);
    s.image.putWord(l.configOffset(kEnhancedCalibration2Address), id.calibration[1]);
    holdCalibration(s, id);
}

void progressBar(State& s, bool shown) {
    s.ui->setProgress(100, 0);
    s.ui->showProgressBar(shown);
}

void finish(State& s, bool done, const char* doneText) {
    progressBar(s, false);
    s.sessionFailed = done ? 0 : 1;
    setStatus(s, "%s", done ? doneText : kAborted);
    showStatus(s);
}

EnhancedProgress progressOf(State& s) {
    return [&s](uint32_t range, uint32_t position) { s.ui->setProgress(range, position); };
}

}  // namespace

void enhancedReadSession(State& s, const DeviceEntry& row) {
    s.sessionFailed = 0;
    setStatus(s, "Reading data from %s...", row.name);
    showStatus(s);
    progressBar(s, true);
    const MclrWaits entry = enhancedEntry(s.lowVoltage);
    EnhancedIdentity id;
    EnhancedImage chip;
    const bool read = readEnhancedIdentity(s, entry, id) &&
                      checkEnhancedDeviceId(s, *row.enhanced, id) &&
                      readEnhanced(s, *row.enhanced, chip, entry, progressOf(s));
    if (read) {
        toImage(s, row, chip, id);
    }
    finish(s, read, "Read complete.");
}

void enhancedWriteSession(State& s, const DeviceEntry& row) {
    s.sessionFailed = 0;
    if (!writeConfirmed(s)) {
        return;
    }
    const EnhancedImage image = enhancedImageOf(s.image, row.layout, *row.enhanced);
    // By the key the chip keeps LVP set (DS41390C Register 3-3, note 1).
    if (s.lowVoltage && (image.config2 & kEnhancedLvpBit) == 0) {
        s.ui->messageBox(
            "The image clears the LVP bit of configuration word 2 (0x8008), which "
            "cannot be written by the low-voltage key: set LVP or write at 9 V.",
            "Burnet Error", BoxStyle::Error, false);
        return;
    }
    setStatus(s, "Writing data to %s...", row.name);
    showStatus(s);
    progressBar(s, true);
    EnhancedIdentity seen;
    const bool written =
        writeEnhanced(s, *row.enhanced, image, enhancedEntry(s.lowVoltage), progressOf(s), &seen);
    if (written) {
        holdCalibration(s, seen);
    }
    finish(s, written, "Write complete.");
}

void enhancedEraseSession(State& s, const DeviceEntry& row) {
    s.sessionFailed = 0;
    setStatus(s, "%s", "Chip erase procedure");
    showStatus(s);
    EnhancedIdentity seen;
    const bool erased = eraseEnhanced(s, *row.enhanced, enhancedEntry(s.lowVoltage), &seen);
    if (erased) {
        holdCalibration(s, seen);
    }
    finish(s, erased, "Chip erase procedure complete...");
}

}  // namespace burnet
