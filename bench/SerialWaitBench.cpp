// SPDX-License-Identifier: GPL-3.0-or-later
// The wait for a late acknowledgement over a pseudo-terminal: it should cost
// the processor next to nothing while the programmer takes its time.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "BenchUi.h"
#include "Benchmarks.h"
#include "Figures.h"
#include "app/programmer/Programmer.h"
#include "link/LinkState.h"
#include "link/SerialLink.h"
#include "link/SerialLinkState.h"
#include "platform/Clock.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/TickDelay.h"
#include "sim/EmulatedChip.h"
#include "sim/serial/PtyProgrammer.h"

namespace burnet::bench {

namespace {

constexpr uint32_t kReplyDelayMs = 2000;

uint64_t threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

void serialWait(benchmark::State& state) {
    const std::string key = "serial.await_reply";
    const std::string label = "awaitReply, ack after 2 s on a pty, CPU";
    sim::EmulatedChip chip;
    const std::unique_ptr<Programmer> firmwareLink = openFirmwareProgrammer(chip);
    sim::PtyProgrammer programmer(firmwareLink->state(), chip);
    programmer.withProgrammer(
        [](sim::SerialProgrammer& p) { p.faults.replyDelayMs = kReplyDelayMs; });
    std::string error;
    if (!programmer.start(error)) {
        recordFailure(key, label, error);
        state.SkipWithError(error.c_str());
        return;
    }

    BenchUi ui;
    PortChoice choice;
    if (!parsePortChoice(programmer.slavePath(), 1, choice, error)) {
        recordFailure(key, label, error);
        state.SkipWithError(error.c_str());
        return;
    }
    const std::unique_ptr<Programmer> host = openProgrammer(choice, {.ui = &ui});
    LinkState& s = host->state();
    SerialLinkState& serial = *host->serial();
    SerialOpenFailure failure;
    serial.port = serial.opener(kProgrammerSerialPort, failure);
    if (!serial.port || !serial.port->setImmediateReads() || !serial.port->setLineParameters()) {
        error = "cannot open " + programmer.slavePath() + ": " + failure.reason;
        recordFailure(key, label, error);
        state.SkipWithError(error.c_str());
        return;
    }

    uint64_t cpuNs = 0;
    uint64_t wallNs = 0;
    std::vector<double> walls;
    for (auto _ : state) {
        std::fprintf(stderr, "bench: serial wait %zu of %lld (about 2 s)...\n", walls.size() + 1,
                     static_cast<long long>(state.max_iterations));
        // Leave Programming Mode: answered with one acknowledgement.
        const uint8_t frame[] = {'6', 'O'};
        if (!serial.port->write(frame, sizeof frame)) {
            error = "the frame could not be sent";
            state.SkipWithError(error.c_str());
            break;
        }
        const uint64_t wall0 = monotonicNs();
        const uint64_t cpu0 = threadCpuNs();
        const ReplyResult result = awaitReply(s);
        const uint64_t cpu1 = threadCpuNs();
        const uint64_t wall1 = monotonicNs();
        state.SetIterationTime(static_cast<double>(wall1 - wall0) * 1e-9);
        if (result != ReplyResult::Acknowledged) {
            error = "no acknowledgement came";
            state.SkipWithError(error.c_str());
            break;
        }
        cpuNs += cpu1 - cpu0;
        wallNs += wall1 - wall0;
        walls.push_back(static_cast<double>(wall1 - wall0));
    }
    programmer.stop();
    if (state.error_occurred()) {
        recordFailure(key, label, error);
        return;
    }
    const double waits = static_cast<double>(walls.size());
    Figure f;
    f.key = key;
    f.label = label;
    f.measuredNs = static_cast<double>(cpuNs) / waits;
    f.referenceNs = static_cast<double>(wallNs) / waits;
    f.referenceLabel = "wall";
    f.goal = 0.05;
    f.strictGoal = true;
    f.note = std::to_string(walls.size()) + " waits; CPU time of the waiting thread";
    f.extra = {{"waits", waits}, {"reply_delay_ms", kReplyDelayMs}};
    record(f);
}

}  // namespace

void registerSerialWaitBenchmarks() {
    benchmark::RegisterBenchmark("Serial/awaitReply", serialWait)
        ->Iterations(options().serialWaits)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace burnet::bench
