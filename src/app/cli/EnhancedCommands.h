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

}  // namespace burnet::cli
