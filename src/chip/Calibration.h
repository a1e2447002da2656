// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeping a chip's factory calibration over an erase and a Write: the
// OSCCAL RETLW at the last program word and the BG bits of the
// configuration word, which a bulk erase takes, and the calibration word at
// 0x2008, which it spares but a Write must not change. Each runs its own
// programming-mode exchange (with the supply waits given); failures travel in sessionFailed as the
// chip operations' do.

#include "chip/State.h"
#include "link/ProgrammerLink.h"

namespace burnet {

// Reads the chip's calibration into s.calibration (held stays false when
// the chip has none) and appends it to the log; false when the link
// failed.
bool readCalibration(State& s, const DeviceEntry& row, MclrWaits waits = kStandardMclrWaits);

// Reads the chip's calibration as readCalibration does and checks it: an OSCCAL that is not a RETLW
// (0x34NN, erased 0x3FFF included) stops the work with a box that gives the log's last values,
// unless the user gave one (CalibrationChoice::osccal). False when the work
// must stop; true at once for a chip without calibration.
bool readAndCheckCalibration(State& s, const DeviceEntry& row,
                             MclrWaits waits = kStandardMclrWaits);

// The calibration read by an exchange of the caller's (osccal, the
// configuration word, the calibration word; -1 for what the chip has not)
// kept in s.calibration and appended to the log, as readCalibration does.
void keepCalibrationRead(State& s, const DeviceEntry& row, int32_t osccal, int32_t configWord,
                         int32_t word);

// readAndCheckCalibration's check of the values kept: false, with its box,
// when the OSCCAL is lost and the user gave none.
bool calibrationUsable(State& s, const DeviceEntry& row);

// After a bulk erase: programs the OSCCAL word and the BG bits back and
// verifies them, and checks the calibration word the erase spared. False
// after a verify error.
bool restoreCalibration(State& s, const DeviceEntry& row);

// Puts the kept values in the image a Write programs: the chip's own, or
// with CalibrationChoice::overwrite the file's where it names them; the
// status line says which value went in.
void applyCalibrationToImage(State& s, const DeviceEntry& row);

// After a Read of program and configuration memory: the calibration values
// the image now holds taken as read (and logged).
void noteCalibrationInImage(State& s, const DeviceEntry& row);

// The calibration word read again after a Write: false, with an error box,
// when it no longer reads as kept.
bool checkCalibrationWord(State& s, const DeviceEntry& row, MclrWaits waits = kStandardMclrWaits);

// The same check on a word the caller read at the calibration word's address.
bool calibrationWordKept(State& s, const DeviceEntry& row, int32_t read);

}  // namespace burnet
