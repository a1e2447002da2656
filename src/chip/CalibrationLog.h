// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calibration log: every factory calibration value read from a chip,
// one line each with the date, the chip and the port, so that a value an
// erase took can be found again.

#include <string>
#include <vector>

#include "chip/CalibrationValues.h"

namespace burnet {

// $XDG_STATE_HOME/burnet/calibration.log, ~/.local/state/burnet/ when
// XDG_STATE_HOME is unset or not an absolute path; empty when neither it
// nor HOME is.
std::string calibrationLogPath();

// "OSCCAL 0x3480, BG 0x2000", the values a chip holds.
std::string calibrationText(const CalibrationValues& values);

// Appends one line; false, with error set, when the file cannot be written
// (its folders are made as needed).
bool appendCalibrationLog(const std::string& path, const std::string& chip, const std::string& port,
                          const CalibrationValues& values, std::string& error);

// The log's lines, oldest first; those of one chip ("PIC 12F675") when chip
// is not empty. None when the log is missing.
std::vector<std::string> calibrationLogLines(const std::string& path, const std::string& chip);

}  // namespace burnet
