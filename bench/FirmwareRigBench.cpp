// SPDX-License-Identifier: GPL-3.0-or-later
// Whole Read and Write sessions through the programmer board's firmware in
// simavr, in the board's simulated time, against the serial link's floor:
// every byte of the frames and replies at 19200 baud plus the waits the
// session asks the clock for.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchUi.h"
#include "Benchmarks.h"
#include "Figures.h"
#include "RecordingClock.h"
#include "chip/Sessions.h"
#include "chip/State.h"
#include "firmware/rig/LineTiming.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "platform/TickDelay.h"
#include "sim/EmulatedChip.h"

namespace burnet::bench {

namespace {

// The board's line, counting the bytes that cross it.
class CountingLine final : public SerialDevice {
public:
    CountingLine(rig::SimavrBoard& board, uint64_t& bytes) : line_(board), bytes_(bytes) {}
    [[nodiscard]] bool setImmediateReads() override { return true; }
    [[nodiscard]] bool setLineParameters() override { return true; }
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override {
        bytes_ += count;
        return line_.write(bytes, count);
    }
    std::optional<uint8_t> readByte() override {
        std::optional<uint8_t> byte = line_.readByte();
        bytes_ += byte ? 1 : 0;
        return byte;
    }
    bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) override {
        return line_.waitReadable(clock, startMs, limitMs);
    }
    [[nodiscard]] bool lineGone() const override { return line_.lineGone(); }

private:
    rig::BoardSerialDevice line_;
    uint64_t& bytes_;
};

void firmwareSession(benchmark::State& state, bool write) {
    const std::string key = write ? "firmware.write" : "firmware.read";
    const std::string label =
        std::string(write ? "WriteSession" : "ReadSession") + ", firmware in simavr";
    for (auto _ : state) {
        sim::EmulatedChip chip{sim::ChipKind::PIC16F84};
        chip.setLineLogging(write);
        rig::SimavrBoard board{chip};
        std::string error;
        if (!board.load(BURNET_FIRMWARE_ELF, error)) {
            recordFailure(key, label, error);
            state.SkipWithError(error.c_str());
            return;
        }
        rig::BoardClock clock{board};
        uint64_t bytes = 0;
        PortBank ports{
            [](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; }};
        BenchUi ui;
        State s{clock, ports, ui};
        SerialLinkState serial{[&](const std::string&, SerialOpenFailure&) {
            return std::make_unique<CountingLine>(board, bytes);
        }};
        s.portAddress = 3;
        s.serial = &serial;
        for (uint32_t w = 0; w < 1024; ++w) {
            s.image.putWord(codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
            chip.setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
        }
        s.image.putWord(configOffset(0x2007), 0x3FF2);
        for (uint32_t c = 0; c < kDataCells; ++c) {
            s.image.put(dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
        }
        std::fprintf(stderr, "bench: %s (about %d s)...\n", label.c_str(), write ? 20 : 5);
        const uint64_t wall0 = monotonicNs();
        const uint64_t start = board.nowNs();
        if (write) {
            WriteSession(s);
        } else {
            ReadSession(s);
        }
        const double measured = static_cast<double>(board.nowNs() - start);
        const double wall = static_cast<double>(monotonicNs() - wall0);
        state.SetIterationTime(measured * 1e-9);
        if (s.sessionFailed || !ui.errors.empty() || !chip.violations().empty()) {
            const std::string failure = "the session failed: " + ui.lastStatus + " (" +
                                        std::to_string(chip.violations().size()) +
                                        " timing violations)";
            recordFailure(key, label, failure);
            state.SkipWithError(failure.c_str());
            return;
        }
        const double lineNs = static_cast<double>(bytes) * static_cast<double>(rig::kByteNs);
        const double floorNs = lineNs + static_cast<double>(clock.sleptMs()) * 1e6;
        char note[256];
        std::snprintf(note, sizeof note,
                      "floor: %llu bytes at 19200 baud (%.3f s) and %llu sleeps of %.3f s; "
                      "simulated in %.1f s",
                      static_cast<unsigned long long>(bytes), lineNs / 1e9,
                      static_cast<unsigned long long>(clock.sleepCount()),
                      static_cast<double>(clock.sleptMs()) / 1e3, wall / 1e9);
        Figure f;
        f.key = key;
        f.label = label;
        f.measuredNs = measured;
        f.referenceNs = floorNs;
        f.referenceLabel = "serial floor";
        f.note = note;
        f.extra = {{"bytes", static_cast<double>(bytes)},
                   {"slept_ms", static_cast<double>(clock.sleptMs())},
                   {"wall_ns", wall}};
        if (write) {
            const rig::LineTiming t = rig::measureLineTiming(chip.lineLog());
            f.extra["setup_ns"] = static_cast<double>(t.setupNs);
            f.extra["hold_ns"] = static_cast<double>(t.holdNs);
            f.extra["command_to_next_ns"] = static_cast<double>(t.commandToNextNs);
            f.note += "; line timing:\n" + rig::describe(t);
        }
        record(f);
    }
}

}  // namespace

void registerFirmwareRigBenchmarks() {
    benchmark::RegisterBenchmark("firmware/write", firmwareSession, true)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("firmware/read", firmwareSession, false)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace burnet::bench
