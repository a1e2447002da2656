// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands that work on a chip: each runs over the context and returns
// the exit status.

#include "app/cli/CommandContext.h"

namespace burnet::cli {

int runReadCommand(CommandContext& c);
int runWriteCommand(CommandContext& c);
int runVerifyCommand(CommandContext& c);
int runEraseCommand(CommandContext& c);
// Reads the chip's factory calibration (logged) and prints it with the log's
// values for the chip.
int runCalibrationCommand(CommandContext& c);
int runDumpCommand(CommandContext& c);
int runHardwareTestCommand(CommandContext& c);
int runWiringCommand(CommandContext& c);

// Writes the configuration words of chip's image into the chip, after asking.
int writeConfigToChip(CommandContext& c, State& chip);

}  // namespace burnet::cli
