// SPDX-License-Identifier: GPL-3.0-or-later
// The line driver's primitives on the emulated adapter with the real clock:
// what each costs beyond the ticks it is paced by.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchProgrammer.h"
#include "BenchUi.h"
#include "Benchmarks.h"
#include "Figures.h"
#include "RecordingClock.h"
#include "Samples.h"
#include "link/LinkState.h"
#include "link/ProgrammerLink.h"
#include "platform/Clock.h"
#include "platform/TickDelay.h"
#include "sim/EmulatedChip.h"

namespace burnet::bench {

namespace {

constexpr uint8_t kLoadProgram = 2;
constexpr uint8_t kReadProgram = 4;
constexpr uint8_t kIncrement = 6;

// One chip in programming mode for all the line-driver runs, so that the
// 1.3 s entry is paid once and the chip's time never runs backwards.
struct LineRig : BenchProgrammer {
    LineRig() {
        s.portAddress = 0x378;
        for (uint32_t w = 0; w < chip.programWords(); ++w) {
            chip.setProgramWord(w, (w * 0x2B + 0x155) & 0x3FFF);
        }
        enterProgramMode(s);
    }
};

LineRig& rig() {
    static LineRig r;
    return r;
}

enum class Primitive { SendCommand, SendDataWord, ReadDataWord };

struct PrimitiveInfo {
    const char* name;
    uint32_t ticks;
};

PrimitiveInfo infoOf(Primitive p) {
    switch (p) {
        case Primitive::SendCommand: return {"sendCommand", 22};
        case Primitive::SendDataWord: return {"sendDataWord", 37};
        case Primitive::ReadDataWord: return {"readDataWord", 37};
    }
    return {"", 0};
}

// The commands each timed call needs around it: a load before a data word, a
// read before a read and an increment after it.
uint64_t untimedCommands(Primitive p) {
    switch (p) {
        case Primitive::SendCommand: return 0;
        case Primitive::SendDataWord: return 1;
        case Primitive::ReadDataWord: return 2;
    }
    return 0;
}

void linePrimitive(benchmark::State& state, Primitive primitive, bool lineLog) {
    LineRig& r = rig();
    r.chip.setLineLogging(lineLog);
    r.chip.clearLineLog();
    r.chip.clearViolations();
    const PrimitiveInfo info = infoOf(primitive);
    std::vector<uint64_t> samples;
    samples.reserve(1 << 16);
    uint64_t wrongReads = 0;
    uint16_t word = 0;
    const uint64_t ticksBefore = r.clock.ticks();
    for (auto _ : state) {
        // The command a data word belongs to is sent outside the timed part.
        if (primitive == Primitive::SendDataWord) {
            sendCommand(r.s, kLoadProgram);
        } else if (primitive == Primitive::ReadDataWord) {
            sendCommand(r.s, kReadProgram);
        }
        const uint64_t start = monotonicNs();
        switch (primitive) {
            case Primitive::SendCommand: sendCommand(r.s, kIncrement); break;
            case Primitive::SendDataWord: sendDataWord(r.s, word); break;
            case Primitive::ReadDataWord: {
                const int32_t read = readDataWord(r.s);
                if (read != r.chip.programWord(r.chip.addressCounter())) {
                    ++wrongReads;
                }
                break;
            }
        }
        const uint64_t end = monotonicNs();
        samples.push_back(end - start);
        state.SetIterationTime(static_cast<double>(end - start) * 1e-9);
        word = static_cast<uint16_t>((word + 0x1357) & 0x3FFF);
        if (primitive == Primitive::ReadDataWord) {
            sendCommand(r.s, kIncrement);
        }
    }
    const uint64_t iterations = samples.size();
    const uint64_t extraTicks = untimedCommands(primitive) * infoOf(Primitive::SendCommand).ticks;
    const uint64_t ticksSeen = r.clock.ticks() - ticksBefore;
    const uint64_t ticksPerCall = iterations ? ticksSeen / iterations - extraTicks : 0;

    const std::string key = std::string("line.") + info.name + (lineLog ? ".log_on" : ".log_off");
    const std::string label =
        std::string(info.name) + ", line log " + (lineLog ? "on" : "off") + ", mean";
    if (wrongReads > 0 || !r.chip.violations().empty() || r.s.linkTimeout) {
        recordFailure(key, label,
                      std::to_string(wrongReads) + " wrong reads, " +
                          std::to_string(r.chip.violations().size()) + " timing violations");
        state.SkipWithError("the chip did not follow the line driver");
        return;
    }
    if (ticksPerCall != info.ticks) {
        recordFailure(key, label,
                      "made " + std::to_string(ticksPerCall) + " ticks a call, not " +
                          std::to_string(info.ticks));
        return;
    }
    Figure f;
    f.key = key;
    f.label = label;
    f.measuredNs = mean(samples);
    f.referenceNs = info.ticks * kTimerPeriodNs;
    f.referenceLabel = std::to_string(info.ticks) + " ticks";
    const double median = quantile(samples, 0.5);
    f.note = std::to_string(iterations) + " calls, median " + formatNs(median);
    f.extra = {{"calls", static_cast<double>(iterations)},
               {"median_ns", median},
               {"p99_ns", quantile(samples, 0.99)}};
    record(f);
}

}  // namespace

void registerLineDriverBenchmarks() {
    for (const bool log : {false, true}) {
        for (const Primitive p :
             {Primitive::SendCommand, Primitive::SendDataWord, Primitive::ReadDataWord}) {
            const std::string name =
                std::string("LineDriver/") + infoOf(p).name + (log ? "/log_on" : "/log_off");
            benchmark::RegisterBenchmark(name.c_str(), linePrimitive, p, log)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace burnet::bench
