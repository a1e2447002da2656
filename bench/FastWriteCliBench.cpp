// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli write --fast run as a program, as an edit, assemble, program
// loop runs it: one word of a full program changed, the emulated chip in
// real time. The time is the whole run, start of the process to its exit.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Benchmarks.h"
#include "Figures.h"
#include "chip/MemoryImage.h"
#include "files/HexExport.h"
#include "files/WholeFiles.h"
#include "platform/TickDelay.h"

extern char** environ;

namespace burnet::bench {

namespace {

constexpr char kKey[] = "fast.cli_one_word";
constexpr char kLabel[] = "burnet-cli write --fast, 1 word changed";
constexpr double kGoalNs = 0.5e9;

// A full program: every word, the IDs, the configuration word and every cell.
std::string fullProgram(uint16_t word512) {
    MemoryImage image;
    for (uint32_t w = 0; w < 1024; ++w) {
        image.putWord(codeOffset(w), (w * 0x35 + 0x0777) & 0x3FFF);
    }
    image.putWord(codeOffset(512), word512);
    for (uint32_t id = 0; id < 4; ++id) {
        image.putWord(configOffset(0x2000 + id), 0x0100 + id);
    }
    image.putWord(configOffset(0x2007), 0x3FF1);
    for (uint32_t c = 0; c < kDataCells; ++c) {
        image.put(dataOffset(c), static_cast<uint8_t>(0xFF - c));
    }
    return completeHexText(image, 1024, true, true);
}

// Runs burnet-cli in dir with its output thrown away; its exit status, or -1.
int runCli(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<std::string> text = {BURNET_CLI};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : text) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, BURNET_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void cliOneWord(benchmark::State& state) {
    char pattern[] = "/tmp/burnet-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        recordFailure(kKey, kLabel, "no temporary folder");
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = pattern;
    std::string message;
    const bool written = writeWholeFile(dir + "/prog.hex", fullProgram(0x0123), message) &&
                         writeWholeFile(dir + "/edit.hex", fullProgram(0x2A5A), message);
    std::vector<double> walls;
    std::string failure = written ? "" : message;
    for (auto _ : state) {
        if (!failure.empty()) {
            break;
        }
        // The program on the chip (in virtual time, untimed), then its edit.
        if (runCli(dir, {"--port", "sim:chip.bin", "--yes", "write", "prog.hex"}) != 0) {
            failure = "writing the program first failed";
            break;
        }
        std::fprintf(stderr, "bench: FastWrite/Cli, run %zu of %lld...\n", walls.size() + 1,
                     static_cast<long long>(state.max_iterations));
        const uint64_t start = monotonicNs();
        const int exit = runCli(
            dir, {"--port", "sim:chip.bin", "--real-time", "--yes", "write", "--fast", "edit.hex"});
        const uint64_t end = monotonicNs();
        state.SetIterationTime(static_cast<double>(end - start) * 1e-9);
        if (exit != 0) {
            failure = "write --fast ended with exit status " + std::to_string(exit);
            break;
        }
        if (runCli(dir, {"--port", "sim:chip.bin", "verify", "edit.hex"}) != 0) {
            failure = "the chip does not hold edit.hex after write --fast";
            break;
        }
        walls.push_back(static_cast<double>(end - start));
    }
    std::filesystem::remove_all(dir);
    if (!failure.empty()) {
        recordFailure(kKey, kLabel, failure);
        state.SkipWithError(failure.c_str());
        return;
    }
    double total = 0;
    for (const double w : walls) {
        total += w;
    }
    Figure f;
    f.key = kKey;
    f.label = std::string(kLabel) + (walls.size() > 1 ? ", mean" : "");
    f.measuredNs = total / static_cast<double>(walls.size());
    f.goalNs = kGoalNs;
    f.note =
        "the process from its start to its exit: the HEX file loaded, the chip (emulated, "
        "in real time) read and the word programmed and verified";
    f.extra = {{"runs", static_cast<double>(walls.size())}};
    record(f);
}

}  // namespace

void registerFastWriteCliBenchmarks() {
    benchmark::RegisterBenchmark("FastWrite/Cli", cliOneWord)
        ->Iterations(options().sessionRuns)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
}

}  // namespace burnet::bench
