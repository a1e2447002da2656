// SPDX-License-Identifier: GPL-3.0-or-later
// Whole Read and Write sessions through the programmer board's firmware in
// simavr, in the board's simulated time. With one frame per step (as with
// any serial programmer) against the serial link's floor: every byte of the
// frames and replies at 19200 baud plus the waits the session asks the clock
// for. With the board's block frames at 1 Mbaud against the chip's own
// floor: each programming cycle at the chip's time, the entries into
// programming mode and the session's pauses.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchUi.h"
#include "Benchmarks.h"
#include "Figures.h"
#include "RecordingClock.h"
#include "chip/ChipFacts.h"
#include "chip/DeviceTable.h"
#include "chip/FastWriteSession.h"
#include "chip/Sessions.h"
#include "chip/State.h"
#include "firmware/core/ProgrammerCore.h"
#include "firmware/rig/LineTiming.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "platform/TickDelay.h"
#include "sim/EmulatedChip.h"

namespace burnet::bench {

namespace {

// What the firmware takes to power the chip up at each entry.
double firmwarePowerUpMs() {
    return firmware::kPowerUpMs + firmware::kVppSettleMs;
}

// The board's line, counting the bytes that cross it and the entries into
// programming mode ("6P") sent on it; with flipAt, the board's byte of that
// place (counted over the whole run) comes with a bit flipped, as a noisy
// line would have it.
class CountingLine final : public SerialDevice {
public:
    CountingLine(rig::SimavrBoard& board, uint64_t& bytes, uint32_t* entries = nullptr,
                 uint64_t* received = nullptr, uint64_t flipAt = 0)
        : line_(board), bytes_(bytes), entries_(entries), received_(received), flipAt_(flipAt) {}
    [[nodiscard]] bool setImmediateReads() override { return true; }
    [[nodiscard]] bool setLineParameters() override { return line_.setLineParameters(); }
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override {
        bytes_ += count;
        for (size_t i = 0; entries_ && i + 1 < count; ++i) {
            *entries_ += bytes[i] == '6' && bytes[i + 1] == 'P' ? 1 : 0;
        }
        return line_.write(bytes, count);
    }
    [[nodiscard]] bool setBaud(uint32_t baud) override { return line_.setBaud(baud); }
    [[nodiscard]] bool offersBaud(uint32_t baud) const override { return line_.offersBaud(baud); }
    std::optional<uint8_t> readByte() override {
        std::optional<uint8_t> byte = line_.readByte();
        bytes_ += byte ? 1 : 0;
        if (byte && received_ && ++*received_ == flipAt_) {
            *byte ^= 0x04;
        }
        return byte;
    }
    bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) override {
        return line_.waitReadable(clock, startMs, limitMs);
    }
    [[nodiscard]] bool lineGone() const override { return line_.lineGone(); }

private:
    rig::BoardSerialDevice line_;
    uint64_t& bytes_;
    uint32_t* entries_;
    uint64_t* received_;
    uint64_t flipAt_;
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
        // One frame per step: the serial link as with any programmer.
        serial.boardFramesAllowed = false;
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

// What a block-frame run does and what the chip itself needs for it.
struct BlockJob {
    const char* key;
    const char* label;
    sim::ChipKind kind;
    int device;  // the device list's row
    enum { Write, Read, FastOneWord, FastFull } what;
    double goalNs = 0;  // a time to stay within, or 0
    // The board's byte, from 1, that comes with a bit flipped; 0 for none.
    uint64_t flipAt = 0;
};

// The chip's floor of a run: its programming cycles at the chip's times,
// the firmware's power-up at each entry into programming mode, and the
// pauses the session itself asks the clock for.
double chipFloorNs(const ChipFacts& facts, uint32_t wordCycles, uint32_t cellCycles,
                   uint32_t eraseCycles, uint32_t entries, uint64_t sessionPausesMs) {
    const double ms = static_cast<double>(wordCycles) * facts.wordCycle.ms +
                      static_cast<double>(cellCycles) * facts.cellCycle.ms +
                      static_cast<double>(eraseCycles) * facts.eraseCycle.ms +
                      static_cast<double>(entries) * (firmwarePowerUpMs()) +
                      static_cast<double>(sessionPausesMs);
    return ms * 1e6;
}

uint32_t eraseWaits(const ChipFacts& facts) {
    uint32_t n = 0;
    for (uint8_t i = 0; i < facts.chipErase.count; ++i) {
        n += facts.chipErase.steps[i].waitAfter ? 1 : 0;
    }
    return n;
}

void blockSession(benchmark::State& state, const BlockJob& job) {
    for (auto _ : state) {
        sim::EmulatedChip chip{job.kind};
        chip.setLineLogging(false);
        rig::SimavrBoard board{chip};
        std::string error;
        if (!board.load(BURNET_FIRMWARE_ELF, error)) {
            recordFailure(job.key, job.label, error);
            state.SkipWithError(error.c_str());
            return;
        }
        rig::BoardClock clock{board};
        uint64_t bytes = 0;
        uint64_t received = 0;
        uint32_t entries = 0;
        PortBank ports{
            [](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; }};
        BenchUi ui;
        ui.device = job.device;
        State s{clock, ports, ui};
        SerialLinkState serial{[&](const std::string&, SerialOpenFailure&) {
            return std::make_unique<CountingLine>(board, bytes, &entries, &received, job.flipAt);
        }};
        s.portAddress = 3;
        s.serial = &serial;
        const DeviceEntry& row = deviceRow(s.devices, job.device);
        const ImageLayout& layout = row.layout;
        s.imageLayout = layout;
        const uint32_t words = chip.programWords();
        for (uint32_t w = 0; w < words; ++w) {
            s.image.putWord(layout.codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
            chip.setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
        }
        // No protection, and no low-voltage programming where the chip has it.
        s.image.putWord(layout.configOffset(0x2007),
                        row.caps.lowVoltagePin != nullptr ? 0x3F50 : 0x3FF2);
        for (uint32_t c = 0; c < chip.dataCells(); ++c) {
            s.image.put(layout.dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
        }
        // Plugged in and started a while ago.
        board.runUntilNs(100000000);
        const uint64_t start = board.nowNs();
        ImageMask named;
        if (job.what == BlockJob::FastOneWord || job.what == BlockJob::FastFull) {
            for (uint32_t w = 0; w < words; ++w) {
                named[layout.codeOffset(w)] = named[layout.codeOffset(w) + 1] = true;
            }
        }
        if (job.what == BlockJob::FastOneWord) {
            // The chip holds the image but for one word.
            for (uint32_t w = 0; w < words; ++w) {
                chip.setProgramWord(w, s.image.word(layout.codeOffset(w)));
            }
            chip.setProgramWord(77, 0x0000);
        }
        if (job.what == BlockJob::FastFull) {
            // Every word differs, and so do the configuration word and every cell.
            const size_t config = layout.configOffset(0x2007);
            named[config] = named[config + 1] = true;
            for (uint32_t c = 0; c < chip.dataCells(); ++c) {
                named[layout.dataOffset(c)] = true;
            }
        }
        std::fprintf(stderr, "bench: %s...\n", job.label);
        const uint64_t wall0 = monotonicNs();
        uint32_t programmed = 0;
        uint32_t cellsProgrammed = 0;
        if (job.what == BlockJob::Write) {
            WriteSession(s);
        } else if (job.what == BlockJob::Read) {
            ReadSession(s);
        } else {
            const FastWriteResult result = FastWriteSession(s, named);
            programmed = result.wordsProgrammed;
            cellsProgrammed = result.cellsProgrammed;
        }
        const double measured = static_cast<double>(board.nowNs() - start);
        const double wall = static_cast<double>(monotonicNs() - wall0);
        state.SetIterationTime(measured * 1e-9);
        if (job.flipAt != 0 && serial.framesRetried != 1) {
            const std::string failure = "the flipped byte was not met by one frame sent again";
            recordFailure(job.key, job.label, failure);
            state.SkipWithError(failure.c_str());
            return;
        }
        if (s.sessionFailed || !ui.errors.empty() || !chip.violations().empty()) {
            const std::string failure =
                "the session failed: " + ui.lastStatus + " (" +
                std::to_string(chip.violations().size()) + " timing violations)" +
                (ui.errors.empty() ? std::string() : ": " + ui.errors.front());
            recordFailure(job.key, job.label, failure);
            state.SkipWithError(failure.c_str());
            return;
        }
        const ChipFacts& facts = row.facts ? *row.facts : kF84Facts;
        const uint32_t configWords =
            row.algorithm.configStage == ConfigStage::IdsAndConfigWord ? 5 : 16;
        // The session's own pauses: what the host slept.
        const uint64_t pausesMs = clock.sleptMs();
        double floorNs = 0;
        if (job.what == BlockJob::Write) {
            floorNs = chipFloorNs(facts, words + configWords, kDataCells, eraseWaits(facts),
                                  entries, pausesMs);
        } else if (job.what == BlockJob::FastOneWord || job.what == BlockJob::FastFull) {
            floorNs = chipFloorNs(facts, programmed, cellsProgrammed, 0, entries, pausesMs);
        }
        char note[256];
        std::snprintf(note, sizeof note,
                      "%llu bytes on the line, %u entries, %.3f s of the session's pauses; "
                      "simulated in %.1f s",
                      static_cast<unsigned long long>(bytes), entries,
                      static_cast<double>(pausesMs) / 1e3, wall / 1e9);
        Figure f;
        f.key = job.key;
        f.label = job.label;
        f.measuredNs = measured;
        f.referenceNs = floorNs;
        f.referenceLabel = floorNs > 0 ? "chip floor" : "";
        f.goalNs = job.goalNs;
        f.note = note;
        f.extra = {{"bytes", static_cast<double>(bytes)},
                   {"entries", static_cast<double>(entries)},
                   {"wall_ns", wall}};
        record(f);
    }
}

const BlockJob kBlockJobs[] = {
    {"firmware.blocks.write.16f84", "WriteSession 16F84, block frames", sim::ChipKind::PIC16F84, 1,
     BlockJob::Write},
    {"firmware.blocks.write.16f84a", "WriteSession 16F84A, block frames", sim::ChipKind::PIC16F84A,
     3, BlockJob::Write},
    {"firmware.blocks.read", "ReadSession 16F84, block frames", sim::ChipKind::PIC16F84, 1,
     BlockJob::Read},
    // A bit flipped in a block's answer: the block is asked for again.
    {"firmware.blocks.read.fault", "ReadSession 16F84, block frames, one byte flipped",
     sim::ChipKind::PIC16F84, 1, BlockJob::Read, 0, 1000},
    {"firmware.blocks.fast1", "write --fast of one changed word, block frames",
     sim::ChipKind::PIC16F84, 1, BlockJob::FastOneWord, 0.5e9},
    {"firmware.blocks.fast.full.16f628a", "write --fast 16F628A, every location changed, blocks",
     sim::ChipKind::PIC16F628A, 5, BlockJob::FastFull},
};

}  // namespace

void registerFirmwareRigBenchmarks() {
    for (const BlockJob& job : kBlockJobs) {
        benchmark::RegisterBenchmark(job.key, blockSession, job)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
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
