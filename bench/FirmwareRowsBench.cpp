// SPDX-License-Identifier: GPL-3.0-or-later
// Full Writes of the chips that program by rows, through the programmer
// board's firmware in simavr and its row frames, in the board's simulated
// time: the Write session and write --fast (high voltage) of the 16F877A
// and the 16F88, the 16F1847's Write and write --fast by the key. Each
// against the chip's floor: its cycles at the times the algorithm waits
// (rows x cycle, the cells, the erases, the configuration words) and the
// firmware's power-up at each entry, with the session's own pauses.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchUi.h"
#include "Benchmarks.h"
#include "Figures.h"
#include "chip/DeviceTable.h"
#include "chip/FastWriteSession.h"
#include "chip/Sessions.h"
#include "chip/State.h"
#include "chip/families/EnhancedMidrange.h"
#include "firmware/core/ProgrammerCore.h"
#include "firmware/rig/PairCountingLine.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "platform/TickDelay.h"
#include "sim/EmulatedChip.h"
#include "sim/SimPort.h"
#include "sim/families/EnhancedChip.h"

namespace burnet::bench {

namespace {

struct RowJob {
    const char* key;
    const char* label;
    const char* chip;
    bool fast;
};

const RowJob kRowJobs[] = {
    {"firmware.rows.write.16f877a", "WriteSession 16F877A, row frames", "16F877A", false},
    {"firmware.rows.fast.16f877a", "write --fast 16F877A, every location changed, row frames",
     "16F877A", true},
    {"firmware.rows.write.16f88", "WriteSession 16F88, row frames", "16F88", false},
    {"firmware.rows.fast.16f88", "write --fast 16F88, every location changed, row frames", "16F88",
     true},
    {"firmware.rows.write.16f1847", "Write 16F1847 by the key, row frames", "PIC16F1847", false},
    {"firmware.rows.fast.16f1847", "write --fast 16F1847 by the key, row frames", "PIC16F1847",
     true},
};

// The firmware's power-up at an entry: VDD, then MCLR (or the key).
double powerUpMs() {
    return firmware::kPowerUpMs + firmware::kVppSettleMs;
}

// One run on a fresh board; the chip's floor in floorNs. Empty, or why it failed.
std::string runJob(const RowJob& job, double& measuredNs, double& floorNs, std::string& note) {
    const EnhancedChip* enhanced = findEnhancedChip(job.chip);
    sim::SimMapping mapping;
    std::string error;
    if (!enhanced && !sim::parseSimMapping(std::string("sim,") + job.chip, mapping, error)) {
        return error;
    }
    sim::EmulatedChip chip =
        enhanced ? sim::EmulatedChip(*enhanced) : sim::EmulatedChip(mapping.kind);
    chip.setLineLogging(false);
    rig::SimavrBoard board{chip};
    if (!board.load(BURNET_FIRMWARE_ELF, error)) {
        return error;
    }
    rig::BoardClock clock{board};
    uint32_t entries = 0;
    PortBank ports{[](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; }};
    BenchUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{[&](const std::string&, SerialOpenFailure&) {
        return std::make_unique<rig::PairCountingLine>(board, '6', 'P', entries);
    }};
    s.portAddress = 3;
    s.serial = &serial;
    board.runUntilNs(100000000);  // plugged in and started a while ago
    uint64_t start = 0;
    if (enhanced) {
        EnhancedImage image = erasedEnhancedImage(*enhanced);
        for (uint32_t w = 0; w < image.program.size(); ++w) {
            image.program[w] = static_cast<uint16_t>((w * 0x61 + 0x0123) & 0x3FFF);
            chip.enhanced()->setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
        }
        image.ids = {0x0001, 0x0002, 0x0003, 0x0004};
        image.config1 = 0x3FE4;
        image.config2 = 0x3EFF;
        for (uint32_t c = 0; c < image.data.size(); ++c) {
            image.data[c] = static_cast<uint8_t>(c * 11 + 3);
        }
        start = board.nowNs();
        const MclrWaits entry = job.fast ? enhancedFastEntry(true) : enhancedEntry(true);
        if (!writeEnhanced(s, *enhanced, image, entry)) {
            return ui.errors.empty() ? "the write failed" : ui.errors.front();
        }
        // The key's entry: VDD's power-up and the key, no VPP to settle.
        floorNs = static_cast<double>(enhancedWriteFloorUs(*enhanced, image)) * 1e3 +
                  entries * (firmware::kPowerUpMs + 1) * 1e6 +
                  static_cast<double>(clock.sleptMs()) * 1e6;
    } else {
        const int device = deviceIndexByShortName(job.chip);
        ui.device = device;
        const DeviceEntry& row = deviceRow(s.devices, device);
        const ImageLayout& layout = row.layout;
        s.imageLayout = layout;
        const uint32_t words = chip.programWords();
        ImageMask named;
        for (uint32_t w = 0; w < words; ++w) {
            s.image.putWord(layout.codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
            chip.setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
            named[layout.codeOffset(w)] = named[layout.codeOffset(w) + 1] = true;
        }
        const size_t config = layout.configOffset(0x2007);
        s.image.putWord(config, 0x3F72);  // no protection, LVP off
        named[config] = named[config + 1] = true;
        for (uint32_t c = 0; c < chip.dataCells(); ++c) {
            s.image.put(layout.dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
            named[layout.dataOffset(c)] = true;
        }
        start = board.nowNs();
        uint32_t rowsWritten = words / row.rows.words + 2;  // the ID row and the configuration word
        uint32_t cells = chip.dataCells();
        if (job.fast) {
            const FastWriteResult result = FastWriteSession(s, named);
            rowsWritten = (result.wordsProgrammed + row.rows.words - 1) / row.rows.words;
            cells = result.cellsProgrammed;
        } else {
            WriteSession(s);
        }
        if (s.sessionFailed || !ui.errors.empty()) {
            return "the session failed: " + ui.lastStatus +
                   (ui.errors.empty() ? std::string() : ": " + ui.errors.front());
        }
        const ChipFacts& facts = *row.facts;
        floorNs = (static_cast<double>(rowsWritten) * row.rows.write.waitMs +
                   static_cast<double>(cells) * row.rows.cell.waitMs + facts.eraseCycle.ms +
                   entries * powerUpMs() + static_cast<double>(clock.sleptMs())) *
                  1e6;
    }
    measuredNs = static_cast<double>(board.nowNs() - start);
    if (!chip.violations().empty()) {
        return std::to_string(chip.violations().size()) +
               " timing violations, the first: " + chip.violations().front().what;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%u entries, %.3f s of the host's own waits", entries,
                  static_cast<double>(clock.sleptMs()) / 1e3);
    note = text;
    return "";
}

void rowSession(benchmark::State& state, const RowJob& job) {
    for (auto _ : state) {
        std::fprintf(stderr, "bench: %s...\n", job.label);
        double measured = 0;
        double floorNs = 0;
        std::string note;
        const std::string failure = runJob(job, measured, floorNs, note);
        if (!failure.empty()) {
            recordFailure(job.key, job.label, failure);
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(measured * 1e-9);
        Figure f;
        f.key = job.key;
        f.label = job.label;
        f.measuredNs = measured;
        f.referenceNs = floorNs;
        f.referenceLabel = "chip floor";
        f.goal = 1.1;
        f.note = note;
        record(f);
    }
}

}  // namespace

void registerFirmwareRowsBenchmarks() {
    for (const RowJob& job : kRowJobs) {
        benchmark::RegisterBenchmark(job.key, rowSession, job)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace burnet::bench
