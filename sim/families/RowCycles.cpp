// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip's rules for the row family (sim/EmulatedChip.h gives
// them in words): write latches, row cycles timed by the chip or by the
// programmer, erase rows, bulk erases without their load, Chip Erase.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "sim/EmulatedChip.h"

namespace burnet::sim {

namespace {

constexpr uint64_t kNsPerMs = 1000000;
constexpr int kLoadProgram = 2;
constexpr int kBulkEraseProgram = 9;
constexpr int kBulkEraseData = 11;
constexpr int kChipErase = 31;
constexpr uint32_t kIdWords = 4;

// As the word-at-a-time loads: the latched word with its lowest clean bit
// inverted (all bits when none was clean).
uint16_t spoiledLoad(uint16_t value, uint16_t cleanBits) {
    const uint16_t clean = cleanBits & kErasedWord;
    if (clean == 0) {
        return static_cast<uint16_t>(value ^ kErasedWord);
    }
    return static_cast<uint16_t>((value ^ (clean & (~clean + 1))) & kErasedWord);
}

bool endsCycles(const RowFacts& rows, int command) {
    return command != 0 &&
           (command == rows.write.end || command == rows.cell.end || command == rows.erase.end);
}

}  // namespace

void EmulatedChip::clearRowLatches() {
    rowLatches_.assign(profile_->rows.words, kErasedWord);
}

void EmulatedChip::rowLoad() {
    if (rowLatches_.size() != profile_->rows.words) {
        clearRowLatches();
    }
    const uint16_t value = latch_->corrupt ? spoiledLoad(latch_->value, latch_->cleanBits)
                                           : static_cast<uint16_t>(latch_->value & kErasedWord);
    rowLatches_[address_ % profile_->rows.words] = value;
}

bool EmulatedChip::rowCommand(int command, uint64_t ns) {
    const RowFacts& rows = profile_->rows;
    if (cycle_ && cycle_->external) {
        const double ranMs = static_cast<double>(ns - cycle_->startNs) / 1e6;
        const bool early = ns - cycle_->startNs < cycle_->minNs;
        const bool late = cycle_->maxNs != 0 && ns - cycle_->startNs > cycle_->maxNs;
        char what[160];
        if (endsCycles(rows, command)) {
            const Cycle ended = std::move(*cycle_);
            cycle_.reset();
            if (early || late) {
                std::snprintf(what, sizeof what,
                              "End Programming %.3f ms into an externally timed cycle (%.0f ms "
                              "to %.0f ms allowed)",
                              ranMs, static_cast<double>(ended.minNs) / 1e6,
                              static_cast<double>(ended.maxNs) / 1e6);
                record(ns, what);
                spoilCycle(ended);
            }
            clearRowLatches();
            return true;
        }
        const Cycle cut = std::move(*cycle_);
        cycle_.reset();
        std::snprintf(what, sizeof what,
                      "command %d %.3f ms into an externally timed cycle, before End Programming",
                      command, ranMs);
        record(ns, what);
        spoilCycle(cut);
    }
    if (endsCycles(rows, command)) {
        clearRowLatches();
        return true;
    }
    if (command == kBulkEraseProgram || command == kBulkEraseData) {
        // No load of all ones is needed before them on these chips.
        if (model_.bulkErasesTimeThemselves) {
            bulkEraseNow(command, ns);
        } else {
            bulkArmed_ =
                command == kBulkEraseProgram ? CycleKind::BulkProgram : CycleKind::BulkData;
        }
        return true;
    }
    const uint8_t bulkBegin = rows.eraseWords != 0 ? rows.erase.begin : rows.rewrite.begin;
    const bool armed =
        bulkArmed_ && (previous_[1] == kBulkEraseProgram || previous_[1] == kBulkEraseData);
    if (command == kChipErase) {
        RowCycle timing;
        timing.begin = kChipErase;
        timing.waitMs = profile_->facts->eraseCycle.ms;
        rowBegin(CycleKind::WholeChipErase, timing, ns);
        return true;
    }
    if (armed && command == bulkBegin) {
        RowCycle timing = rows.eraseWords != 0 ? rows.erase : RowCycle{};
        timing.begin = static_cast<uint8_t>(command);
        timing.minMs = rows.bulkMinMs;
        timing.maxMs = 0;
        if (!timing.external()) {
            timing.waitMs = profile_->facts->eraseCycle.ms;
        }
        rowBegin(*bulkArmed_, timing, ns);
        return true;
    }
    bulkArmed_.reset();
    const bool cycleCommand = command == 8 || command == 24 || command == rows.write.begin ||
                              command == rows.cell.begin ||
                              (rows.rewrite.any() && command == rows.rewrite.begin) ||
                              (rows.eraseWords != 0 && command == rows.erase.begin);
    if (!cycleCommand) {
        return false;  // loads, reads and Increment Address go the common way
    }
    const bool erases = rows.eraseWords != 0 && command == rows.erase.begin;
    if (loadTarget_ == Target::Data) {
        // A data cell: erased first by the cycle the chip times, not by one
        // the programmer times.
        if (command == rows.cell.begin) {
            rowBegin(rows.cell.erases ? CycleKind::Write : CycleKind::ProgramOnly, rows.cell, ns);
        } else if (rows.rewrite.any() && command == rows.rewrite.begin) {
            rowBegin(CycleKind::Write, rows.rewrite, ns);
        } else if (erases) {
            rowBegin(CycleKind::RowErase, rows.erase, ns);
        }
    } else if (command == rows.write.begin) {
        rowBegin(CycleKind::RowWrite, rows.write, ns);
    } else if (rows.rewrite.any() && command == rows.rewrite.begin) {
        rowBegin(CycleKind::RowWrite, rows.rewrite, ns);
    } else if (erases) {
        rowBegin(CycleKind::RowErase, rows.erase, ns);
    }
    return true;  // a begin command this chip has no cycle for does nothing
}

void EmulatedChip::rowBegin(CycleKind kind, const RowCycle& timing, uint64_t ns) {
    bulkArmed_.reset();
    Cycle cycle{kind, ns, ns + uint64_t{timing.waitMs} * kNsPerMs, address_, latch_, {}, {}, {},
                0,    {}};
    if (timing.external()) {
        cycle.external = true;
        cycle.endNs = std::numeric_limits<uint64_t>::max();
        cycle.minNs = uint64_t{timing.minMs} * kNsPerMs;
        cycle.maxNs = uint64_t{timing.maxMs} * kNsPerMs;
    }
    cycle.erasesFirst = timing.erases;
    cycle_ = std::move(cycle);
    startCycle(*cycle_);
    // The 16F88x's latches keep a word written in configuration memory.
    const bool latchesKept = profile_->rows.configWordsSingly && cycle_->address >= kConfigBase;
    if (kind == CycleKind::RowWrite && !latchesKept) {
        clearRowLatches();
    }
}

void EmulatedChip::rowWriteStart(Cycle& cycle) {
    const RowFacts& rows = profile_->rows;
    if (rowLatches_.size() != rows.words) {
        clearRowLatches();
    }
    const bool erasesFirst = cycle.erasesFirst;
    const uint32_t start = rows.rowStart(cycle.address);
    for (uint32_t i = 0; i < rows.words; ++i) {
        const uint32_t address = start + i;
        if (address >= kConfigBase) {
            const bool idWord = address < kConfigBase + kIdWords;
            const bool configWord = address == cycle.address &&
                                    (address == kConfigWordAddress || isSecondWord(address));
            const bool onConfigWord =
                cycle.address == kConfigWordAddress || isSecondWord(cycle.address);
            if ((!idWord || onConfigWord || rows.configWordsSingly) && !configWord &&
                !(rows.configWordsSingly && address == cycle.address)) {
                continue;
            }
        }
        uint16_t value = rowLatches_[i];
        const uint16_t intended = value;
        if (address == kConfigWordAddress && (writesBlocked() || dataProtected())) {
            const uint16_t cleared = static_cast<uint16_t>(
                codeProtectionBits() & ~config_[kConfigWordAddress - kConfigBase]);
            value = static_cast<uint16_t>(value & ~cleared);
        }
        if (!erasesFirst) {
            value = static_cast<uint16_t>(value & programSpaceWord(address));
        }
        cycle.rowAddresses.push_back(address);
        cycle.rowWords.push_back(intended);
        writeLocation(address, Target::Program, value);
    }
}

void EmulatedChip::rowEraseStart(Cycle& cycle) {
    if (loadTarget_ == Target::Data) {
        if (!dataHidden()) {
            cycle.data = data_;
            data_[cycle.address % data_.size()] = kErasedCell;
        }
        return;
    }
    if (cycle.address < kConfigBase) {
        if (!writesBlocked()) {
            cycle.program = program_;
            const uint32_t size = profile_->rows.eraseWords;
            const uint32_t first = (cycle.address % programWords()) / size * size;
            std::fill_n(program_.begin() + first, std::min(size, programWords() - first),
                        kErasedWord);
        }
        return;
    }
    cycle.config.assign(std::begin(config_), std::end(config_));
    if (isSecondWord(cycle.address)) {
        eraseSecondWord(cycle);
    } else if (cycle.address < kConfigBase + kIdWords) {
        std::fill(config_, config_ + kIdWords, kErasedWord);
    } else if (cycle.address == kConfigWordAddress) {
        // The protection bits that are clear stay clear: only Chip Erase
        // lifts them.
        uint16_t& word = config_[kConfigWordAddress - kConfigBase];
        const uint16_t cleared = static_cast<uint16_t>(codeProtectionBits() & ~word);
        word = static_cast<uint16_t>(kErasedWord & ~cleared);
    }
}

void EmulatedChip::wholeChipEraseStart(Cycle& cycle) {
    cycle.program = program_;
    cycle.data = data_;
    cycle.config.assign(std::begin(config_), std::end(config_));
    std::fill(program_.begin(), program_.end(), kErasedWord);
    std::fill(data_.begin(), data_.end(), kErasedCell);
    config_[kConfigWordAddress - kConfigBase] = kErasedWord;
    eraseSecondWord(cycle);
    if (cycle.address >= kConfigBase) {
        std::fill(config_, config_ + kIdWords, kErasedWord);
    }
}

}  // namespace burnet::sim
