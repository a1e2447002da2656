// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmark groups, registered in the order the table shows them.

#include "sim/EmulatedChip.h"

namespace burnet::bench {

struct BenchOptions {
    int sessionRuns = 1;  // how many times each whole session is timed
    int serialWaits = 3;  // how many acknowledgements the serial wait is timed on
    sim::ChipKind chip = sim::ChipKind::PIC16F84;  // the emulated chip and the device chosen
};

// The device-list index that names an emulated chip.
int deviceIndexOf(sim::ChipKind chip);

BenchOptions& options();

void registerTickBenchmarks();
void registerLineDriverBenchmarks();
void registerSessionBenchmarks();
void registerFastWriteBenchmarks();
void registerCalibratedWriteBenchmarks();
void registerEnhancedWriteBenchmarks();
void registerRowWriteBenchmarks();
void registerFastWriteCliBenchmarks();
void registerSerialWaitBenchmarks();
void registerFirmwareRigBenchmarks();
void registerFirmwareRowsBenchmarks();
void registerHexFileBenchmarks();
void registerChipFileBenchmarks();

}  // namespace burnet::bench
