#pragma once
// The benchmark groups, registered in the order the table shows them.

namespace burnet::bench {

struct BenchOptions {
    int sessionRuns = 1;  // how many times each whole session is timed
    int serialWaits = 3;  // how many acknowledgements the serial wait is timed on
};

BenchOptions& options();

void registerTickBenchmarks();
void registerLineDriverBenchmarks();
void registerSessionBenchmarks();
void registerSerialWaitBenchmarks();
void registerFirmwareRigBenchmarks();
void registerHexFileBenchmarks();

}  // namespace burnet::bench
