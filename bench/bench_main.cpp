// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-bench: runs every benchmark, then prints one table of the figures
// with their ratios and, when asked, writes them as JSON.
//
//   burnet-bench [--json FILE] [--session-runs N] [--serial-waits N] [--chip CHIP]
//                [benchmark options]
// CHIP: 16C84, 16F84 (the default), 16F83 or 16F84A, for the line driver and
// the sessions.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Benchmarks.h"
#include "Figures.h"
#include "sim/SimPort.h"

namespace burnet::bench {

BenchOptions& options() {
    static BenchOptions o;
    return o;
}

// A chip model is its device row's: its kind is the row's index.
int deviceIndexOf(sim::ChipKind chip) {
    return static_cast<int>(chip);
}

namespace {

// Tells the user on stderr how far the run has got; the table comes at the end.
class ProgressReporter final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                std::fprintf(stderr, "bench: %s failed: %s\n", run.benchmark_name().c_str(),
                             run.error_message.c_str());
            } else {
                std::fprintf(stderr, "bench: %s done\n", run.benchmark_name().c_str());
            }
        }
    }
};

void usage() {
    std::fprintf(stderr,
                 "usage: burnet-bench [--json FILE] [--session-runs N] [--serial-waits N]\n"
                 "                    [--chip %s]\n"
                 "                    [--benchmark_filter=REGEX] [other benchmark options]\n",
                 deviceShortNames("|").c_str());
}

bool chipChoice(const std::string& text, sim::ChipKind& out) {
    sim::SimMapping mapping;
    std::string error;
    if (!sim::parseSimMapping("sim," + text, mapping, error)) {
        return false;
    }
    out = mapping.kind;
    return true;
}

bool positiveCount(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 1000) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

}  // namespace burnet::bench

int main(int argc, char** argv) {
    using namespace burnet::bench;
    std::string jsonPath;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--json" && hasValue) {
            jsonPath = argv[++i];
        } else if (arg.rfind("--json=", 0) == 0) {
            jsonPath = arg.substr(7);
        } else if (arg == "--session-runs" && hasValue) {
            if (!positiveCount(argv[++i], options().sessionRuns)) {
                usage();
                return 2;
            }
        } else if (arg == "--serial-waits" && hasValue) {
            if (!positiveCount(argv[++i], options().serialWaits)) {
                usage();
                return 2;
            }
        } else if (arg == "--chip" && hasValue) {
            if (!chipChoice(argv[++i], options().chip)) {
                usage();
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) {
        usage();
        return 2;
    }

    registerTickBenchmarks();
    registerLineDriverBenchmarks();
    registerSessionBenchmarks();
    registerFastWriteBenchmarks();
    registerCalibratedWriteBenchmarks();
    registerEnhancedWriteBenchmarks();
    registerRowWriteBenchmarks();
    registerFastWriteCliBenchmarks();
    registerSerialWaitBenchmarks();
    registerFirmwareRigBenchmarks();
    registerFirmwareRowsBenchmarks();
    registerHexFileBenchmarks();
    registerChipFileBenchmarks();

    MachineInfo machine = describeMachine();
    ProgressReporter progress;
    benchmark::RunSpecifiedBenchmarks(&progress);
    machine.loadAfter = loadAverages();

    printTable(std::cout, machine);
    int status = 0;
    if (!jsonPath.empty()) {
        if (writeJson(jsonPath, machine)) {
            std::cout << "\nJSON: " << jsonPath << "\n";
        } else {
            std::fprintf(stderr, "burnet-bench: cannot write %s\n", jsonPath.c_str());
            status = 1;
        }
    }
    for (const Figure& f : figures()) {
        if (!f.error.empty()) {
            status = 1;
        }
    }
    benchmark::Shutdown();
    return status;
}
