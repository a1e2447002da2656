// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// burnet-cli's commands for the enhanced mid-range chips (--device 12F1822,
// 12F1840, 16F1823, 16F1825, 16F1826, 16F1827, 16F1847): write (and write
// --fast), verify, read, erase and dump, by the family's algorithm
// (chip/families/EnhancedMidrange.h), by the key with --lvp and at 9 V
// otherwise. --port sim[:FILE][,CHIP] emulates the chip (CHIP another
// enhanced chip in the socket), FILE keeping its memory between runs.

#include "app/cli/CliOptions.h"
#include "app/cli/CliRun.h"

namespace burnet::cli {

int runEnhancedCli(const CliOptions& options, const CliIo& io);

// Whether the command talks to an enhanced chip (options.enhancedChip set),
// so goes by this family's algorithm: every command that reaches the chip;
// the ones that work on files alone (config FILE, dump FILE, convert) and
// the program's own (chips, ports) go the common way.
bool runsEnhanced(const CliOptions& options);

}  // namespace burnet::cli
