// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/Sessions.h"
#include "chip/LowVoltageBit.h"

#include <algorithm>

#include "chip/Calibration.h"
#include "chip/ChipOperations.h"
#include "chip/ConfigWordControls.h"
#include "chip/Confirmations.h"
#include "chip/DeviceId.h"
#include "chip/families/EnhancedSessions.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr char kAborted[] = "Operation aborted after error !!!";

void pause(State& s) {
    s.clock->sleepMs(kSessionPauseMs);
}

void stageStart(State& s) {
    s.ui->setProgress(100, 0);
    s.ui->showProgressBar(true);
}

void stageEnd(State& s) {
    s.ui->showProgressBar(false);
    if (s.sessionFailed) {
        setStatus(s, "%s", kAborted);
    }
    showStatus(s);
}

// The row's program words, as many as its code area holds.
uint32_t wordCount(const DeviceEntry& row) {
    return std::min<uint32_t>(row.codeWords, row.layout.codeSlots);
}

}  // namespace

void runReadStages(State& s, ReadStages stages) {
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    s.sessionFailed = 0;
    const uint32_t words = wordCount(row);
    setStatus(s, "Reading data from %s...", row.name);
    showStatus(s);
    pause(s);

    if (stages.code) {
        stageStart(s);
        readCode(s, words);
        stageEnd(s);
        pause(s);
    }
    if (stages.data && !s.sessionFailed) {
        stageStart(s);
        readData(s);
        stageEnd(s);
    }
    stageStart(s);
    if (!s.sessionFailed) {
        readConfig(s);
    }
    stageEnd(s);
}

void ReadSession(State& s) {
    if (const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice()); row.enhanced) {
        enhancedReadSession(s, row);
        if (s.ui->hexViewRunning()) {
            s.ui->refreshHexView();
        }
        syncConfigWord(s);
        return;
    }
    const bool code = s.ui->codeMemChecked();
    runReadStages(s, ReadStages{code, s.ui->dataMemChecked()});
    if (code && !s.sessionFailed) {
        noteCalibrationInImage(s, deviceRow(s.devices, s.ui->selectedDevice()));
    }
    if (s.ui->hexViewRunning()) {
        s.ui->refreshHexView();
    }
    syncConfigWord(s);
}

void WriteSession(State& s) {
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    if (row.enhanced != nullptr) {
        enhancedWriteSession(s, row);
        return;
    }
    s.sessionFailed = 0;
    if (!writeConfirmed(s) || !lowVoltageBitWriteAllowed(s, row)) {
        return;
    }
    // A chip with a device ID is asked for it before anything is written.
    if (!deviceIdAllowsWork(s, row, ChipWork::Write)) {
        setStatus(s, "%s", kAborted);
        showStatus(s);
        return;
    }
    const uint32_t words = wordCount(row);
    const bool code = s.ui->codeMemChecked();
    // The chip's factory calibration goes into the image before anything is
    // written; a chip that has lost it stops the Write here.
    const bool calibrated = row.calibration.any();
    if (calibrated && !readAndCheckCalibration(s, row)) {
        setStatus(s, "%s", kAborted);
        showStatus(s);
        return;
    }
    if (s.options.autoChipErase && code) {
        eraseChipAfterCalibrationRead(s);
        if (s.sessionFailed && s.writeStopsAfterFailedErase) {
            setStatus(s, "%s", kAborted);
            showStatus(s);
            return;
        }
    }
    if (calibrated && !s.sessionFailed) {
        applyCalibrationToImage(s, row);
    }
    setStatus(s, "Writing data to %s...", row.name);
    showStatus(s);

    if (code) {
        pause(s);
        stageStart(s);
        writeCode(s, words);
        stageEnd(s);
    }
    if (s.ui->dataMemChecked() && !s.sessionFailed) {
        pause(s);
        stageStart(s);
        writeData(s);
        stageEnd(s);
    }
    if (!s.sessionFailed) {
        writeConfig(s);
    }
    if (calibrated && !s.sessionFailed) {
        checkCalibrationWord(s, row);
    }
    if (s.sessionFailed) {
        setStatus(s, "%s", kAborted);
    }
    showStatus(s);
}

}  // namespace burnet
