// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/families/EnhancedChip.h"

#include <algorithm>
#include <cstdio>

namespace burnet::sim {

namespace {

constexpr int kCommandBits = 6;
constexpr int kWordClocks = 16;
constexpr int kKeyBits = 32;
// '0100 1101 0100 0011 0100 1000 0101 0000', "MCHP" (section 4.2).
constexpr uint32_t kKey = 0x4D434850;
constexpr uint16_t kWordMask = 0x3FFF;
constexpr uint32_t kConfigEnd = 0xFFFF;
constexpr uint32_t kConfigWindow = 0x200;  // 8000h-81FFh, mapped again above
constexpr uint32_t kLastBulkEraseAddress = 0x8008;
constexpr uint64_t kProgramRowNs = 2500000;   // TPINT, program memory
constexpr uint64_t kConfigWordNs = 5000000;   // TPINT, configuration words
constexpr uint64_t kCellNs = 5000000;         // TPINT, EEPROM
constexpr uint64_t kBulkEraseNs = 5000000;    // TERAB
constexpr uint64_t kRowEraseNs = 2500000;     // TERAR
constexpr uint64_t kExternalMinNs = 1000000;  // TPEXT
constexpr uint64_t kExternalMaxNs = 2100000;

enum Command : int {
    kLoadConfiguration = 0x00,
    kLoadProgram = 0x02,
    kLoadData = 0x03,
    kReadProgram = 0x04,
    kReadData = 0x05,
    kIncrement = 0x06,
    kResetAddress = 0x16,
    kBeginInternal = 0x08,
    kBeginExternal = 0x18,
    kEndExternal = 0x0A,
    kBulkEraseProgram = 0x09,
    kBulkEraseData = 0x0B,
    kRowErase = 0x11,
};

bool takesWord(int command) {
    return command == kLoadConfiguration || command == kLoadProgram || command == kLoadData ||
           command == kReadProgram || command == kReadData;
}

// Configuration Word 2's bits that read as 1 whatever is written (Register
// 3-3, Table 7-1).
uint16_t config2Fixed(const EnhancedChip& facts) {
    return static_cast<uint16_t>(kWordMask & ~facts.config2Mask.value);
}

std::string hex(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04Xh", static_cast<unsigned>(value));
    return buffer;
}

}  // namespace

EnhancedChipModel::EnhancedChipModel(const EnhancedChip& facts)
    : facts_(&facts),
      program_(facts.programWords.value, kWordMask),
      data_(facts.dataCells.value, 0xFF),
      latches_(facts.latchWords.value) {
    factoryState();
}

void EnhancedChipModel::factoryState() {
    eraseMemory(true, true);
    calibration_[0] = facts_->emulatedCalibration1;
    calibration_[1] = facts_->emulatedCalibration2;
    revision_ = facts_->emulatedRevision & kEnhancedRevisionMask;
}

void EnhancedChipModel::eraseMemory(bool ids, bool data) {
    std::fill(program_.begin(), program_.end(), kWordMask);
    config1_ = kWordMask;
    config2_ = kWordMask;
    if (ids) {
        std::fill(std::begin(ids_), std::end(ids_), kWordMask);
    }
    if (data) {
        std::fill(data_.begin(), data_.end(), 0xFF);
    }
}

// ---- memory as tests and tools see it ----

uint16_t EnhancedChipModel::programWord(uint32_t word) const {
    return program_[word % program_.size()];
}

void EnhancedChipModel::setProgramWord(uint32_t word, uint16_t value) {
    program_[word % program_.size()] = value & kWordMask;
}

uint16_t EnhancedChipModel::configWord(uint32_t address) const {
    const uint32_t a = kEnhancedConfigBase + (address - kEnhancedConfigBase) % kConfigWindow;
    if (a < kEnhancedConfigBase + kEnhancedIdWords) {
        return ids_[a - kEnhancedConfigBase];
    }
    switch (a) {
        case kEnhancedDeviceIdAddress:
            return static_cast<uint16_t>(facts_->deviceId.value | revision_);
        case kEnhancedConfig1Address: return config1_;
        case kEnhancedConfig2Address: return config2_ | config2Fixed(*facts_);
        case kEnhancedCalibration1Address: return calibration_[0];
        case kEnhancedCalibration2Address: return calibration_[1];
        default: return 0;  // reserved
    }
}

void EnhancedChipModel::setConfigWord(uint32_t address, uint16_t value) {
    value &= kWordMask;
    if (address >= kEnhancedConfigBase && address < kEnhancedConfigBase + kEnhancedIdWords) {
        ids_[address - kEnhancedConfigBase] = value;
    } else if (address == kEnhancedConfig1Address) {
        config1_ = value;
    } else if (address == kEnhancedConfig2Address) {
        config2_ = value | config2Fixed(*facts_);
    } else if (address == kEnhancedCalibration1Address) {
        calibration_[0] = value;
    } else if (address == kEnhancedCalibration2Address) {
        calibration_[1] = value;
    }
}

uint8_t EnhancedChipModel::dataCell(uint32_t cell) const {
    return data_[cell % data_.size()];
}

void EnhancedChipModel::setDataCell(uint32_t cell, uint8_t value) {
    data_[cell % data_.size()] = value;
}

// ---- pins ----

void EnhancedChipModel::record(uint64_t ns, std::string what) {
    if (violations_.size() < kViolationLimit) {
        violations_.push_back({ns, std::move(what)});
    }
}

void EnhancedChipModel::log(uint64_t ns, char line, bool level) {
    if (!logging_) {
        return;
    }
    if (lineLog_.size() >= kLineLogLimit) {
        lineLog_.erase(lineLog_.begin(), lineLog_.begin() + kLineLogLimit / 2);
    }
    lineLog_.push_back({ns, line, level});
}

bool EnhancedChipModel::dataLine() const {
    if (tie_) {
        return *tie_;
    }
    if (hostData_ && chipData_) {
        return *hostData_ && *chipData_;
    }
    if (hostData_) {
        return *hostData_;
    }
    if (chipData_) {
        return *chipData_;
    }
    return true;  // pulled up
}

void EnhancedChipModel::tieDataLine(std::optional<bool> level, uint64_t ns) {
    const bool before = dataLine();
    tie_ = level;
    if (dataLine() != before) {
        lastDataChangeNs_ = ns;
        log(ns, 'D', dataLine());
    }
}

void EnhancedChipModel::settle(uint64_t ns) {
    finishCycleIfDone(ns);
}

void EnhancedChipModel::setPins(MclrLevel mclr, bool clock, std::optional<bool> hostData,
                                uint64_t ns) {
    finishCycleIfDone(ns);
    if (mclr != mclr_) {
        const MclrLevel before = mclr_;
        mclr_ = mclr;
        mclrSince_ = ns;
        keyShift_ = 0;
        keyBits_ = 0;
        keyMatched_ = false;
        if (programming_ && (lowVoltage_ ? mclr != MclrLevel::Gnd : before == MclrLevel::Vpp)) {
            leave(ns);
        }
        if (mclr == MclrLevel::Vpp) {
            log(ns, 'M', true);
            if (vppMv_ > kEnhancedVihhMaxMv) {
                record(ns, "MCLR raised to " + std::to_string(vppMv_ / 1000) + "." +
                               std::to_string(vppMv_ % 1000 / 100) +
                               " V, above the 9.0 V VIHH maximum (DS41390C Table 8-1)");
            }
            if (clock || hostData.value_or(false)) {
                record(ns, "MCLR raised to VPP with ICSPCLK or ICSPDAT high: no programming mode");
            } else if (!programming_) {
                enter(ns, false);
            }
        } else if (before == MclrLevel::Vpp) {
            log(ns, 'M', false);
        }
    }

    // Data line changes, with the set-up and hold rule of the falling edge.
    const bool dataBefore = dataLine();
    hostData_ = hostData;
    if (hostData_ && chipData_) {
        record(ns, "host and chip drive ICSPDAT at once");
    }
    if (dataLine() != dataBefore) {
        if (!clock_ && ns - lastFallNs_ < kSetupHoldNs && lastFallNs_ != 0 &&
            phase_ != Phase::ReadWord) {
            record(ns, "ICSPDAT changed within TDH (100 ns) of a falling edge");
        }
        lastDataChangeNs_ = ns;
        log(ns, 'D', dataLine());
    }

    if (clock != clock_) {
        clock_ = clock;
        log(ns, 'C', clock);
        if (clock) {
            ++clocks_;
            risingEdge(ns);
        } else {
            if (ns - lastDataChangeNs_ < kSetupHoldNs) {
                record(ns, "ICSPDAT changed within TDS (100 ns) of a falling edge");
            }
            fallingEdge(ns);
        }
    }
}

void EnhancedChipModel::enter(uint64_t ns, bool lowVoltage) {
    programming_ = true;
    lowVoltage_ = lowVoltage;
    enteredNs_ = ns;
    held_ = false;
    address_ = 0;
    phase_ = Phase::Command;
    bits_ = 0;
    shift_ = 0;
    commandEndNs_.reset();
    dischargeUntilNs_.reset();
    std::fill(latches_.begin(), latches_.end(), std::nullopt);
    configLatch_.reset();
    dataLatch_.reset();
    lastLoad_ = Load::None;
    if (lowVoltage) {
        log(ns, 'L', true);
    }
}

void EnhancedChipModel::leave(uint64_t ns) {
    if (cycle_) {
        cutCycle(ns, "leaving programming mode");
    }
    chipData_.reset();
    programming_ = false;
    if (lowVoltage_) {
        log(ns, 'L', false);
    }
    lowVoltage_ = false;
}

void EnhancedChipModel::risingEdge(uint64_t ns) {
    if (!programming_) {
        return;
    }
    if (cycle_ && !cycle_->external) {
        cutCycle(ns, "a clock edge");
    }
    if (phase_ == Phase::Command && bits_ == 0) {
        if (dischargeUntilNs_ && ns < *dischargeUntilNs_) {
            record(ns, "a command within TDIS (100 us) of End Externally Timed Programming");
        }
        dischargeUntilNs_.reset();
    }
    const bool firstEdge = phase_ == Phase::ReadWord ? readRises_ == 0 : bits_ == 0;
    if (firstEdge && commandEndNs_ && ns - *commandEndNs_ < kEnhancedCommandDelayNs) {
        record(ns, "a clock within TDLY (1 us) of the command before");
        // A command so taken is dropped, a word taken corrupted.
        if (phase_ == Phase::Command) {
            dropCommand_ = true;
        } else {
            wordCorrupt_ = true;
        }
    }
    if (phase_ == Phase::ReadWord) {
        ++readRises_;
        if (readRises_ >= 2 && readRises_ <= 15) {
            const bool bit = (readValue_ >> (readRises_ - 2)) & 1;
            chipData_ = wordCorrupt_ ? !bit : bit;
        } else if (readRises_ == 16) {
            chipData_ = false;
        }
    }
}

void EnhancedChipModel::keyBit(bool bit, uint64_t ns) {
    if (keyMatched_) {
        enter(ns, true);
        keyMatched_ = false;
        return;
    }
    if (keyBits_ == 0 && ns - mclrSince_ < kEnhancedEntryHoldNs) {
        record(ns, "a key clock within TENTH (250 us) of MCLR falling");
        return;
    }
    keyShift_ = (keyShift_ >> 1) | (uint32_t{bit} << 31);
    ++keyBits_;
    if (keyBits_ >= kKeyBits && keyShift_ == kKey && lvpBit()) {
        keyMatched_ = true;
    }
}

void EnhancedChipModel::fallingEdge(uint64_t ns) {
    lastFallNs_ = ns;
    const bool bit = dataLine();
    if (!programming_) {
        if (mclr_ == MclrLevel::Gnd) {
            keyBit(bit, ns);
        }
        return;
    }
    if (held_) {
        return;
    }
    if (phase_ == Phase::Command && bits_ == 0 && ns - enteredNs_ < kEnhancedEntryHoldNs &&
        !lowVoltage_) {
        record(ns, "a clock within TENTH (250 us) of MCLR reaching VPP");
        held_ = true;
        return;
    }
    switch (phase_) {
        case Phase::Command:
            shift_ |= uint32_t{bit} << bits_;
            if (++bits_ == kCommandBits) {
                command_ = static_cast<int>(shift_);
                bits_ = 0;
                shift_ = 0;
                commandEndNs_ = ns;
                finishCommand(ns);
            }
            break;
        case Phase::LoadWord:
        case Phase::SkipWord:
            shift_ |= uint32_t{bit} << bits_;
            if (++bits_ == kWordClocks) {
                finishWord(ns);
            }
            break;
        case Phase::ReadWord:
            if (++bits_ == kWordClocks) {
                chipData_.reset();
                phase_ = Phase::Command;
                bits_ = 0;
                wordCorrupt_ = false;
                commandEndNs_ = ns;
            }
            break;
    }
}

void EnhancedChipModel::finishCommand(uint64_t ns) {
    if (dropCommand_) {
        dropCommand_ = false;
        phase_ = takesWord(command_) ? Phase::SkipWord : Phase::Command;
        return;
    }
    if (takesWord(command_)) {
        if (command_ == kReadProgram || command_ == kReadData) {
            phase_ = Phase::ReadWord;
            readRises_ = 0;
            readValue_ = readAt(command_ == kReadData ? 0x10000 : address_);
        } else {
            phase_ = Phase::LoadWord;
        }
        return;
    }
    if (cycle_ && cycle_->external && command_ != kEndExternal) {
        cutCycle(ns, "a command other than End Externally Timed Programming");
    }
    switch (command_) {
        case kIncrement: increment(); break;
        case kResetAddress: address_ = 0; break;
        case kBeginInternal: beginProgramming(ns, false); break;
        case kBeginExternal: beginProgramming(ns, true); break;
        case kEndExternal: endExternal(ns); break;
        case kBulkEraseProgram: bulkEraseProgram(ns); break;
        case kBulkEraseData: bulkEraseData(ns); break;
        case kRowErase: rowErase(ns); break;
        default: break;  // other codes do nothing
    }
}

void EnhancedChipModel::finishWord(uint64_t ns) {
    const uint16_t raw = static_cast<uint16_t>((shift_ >> 1) & kWordMask);
    const uint16_t word = wordCorrupt_ ? static_cast<uint16_t>(~raw & kWordMask) : raw;
    const bool skipped = phase_ == Phase::SkipWord;
    phase_ = Phase::Command;
    bits_ = 0;
    shift_ = 0;
    wordCorrupt_ = false;
    commandEndNs_ = ns;
    if (skipped) {
        return;
    }
    switch (command_) {
        case kLoadConfiguration:
            address_ = kEnhancedConfigBase;
            configLatch_ = word;
            lastLoad_ = Load::Config;
            break;
        case kLoadProgram:
            if (address_ >= kEnhancedConfigBase) {
                configLatch_ = word;
                lastLoad_ = Load::Config;
            } else {
                latches_[address_ % latches_.size()] = word;
                lastLoad_ = Load::Program;
            }
            break;
        case kLoadData:
            dataLatch_ = static_cast<uint8_t>(word & 0xFF);
            lastLoad_ = Load::Data;
            break;
        default: break;
    }
}

void EnhancedChipModel::increment() {
    if (address_ >= kEnhancedConfigBase) {
        address_ = address_ == kConfigEnd ? kEnhancedConfigBase : address_ + 1;
    } else {
        address_ = (address_ + 1) & 0x7FFF;
    }
}

uint16_t EnhancedChipModel::readAt(uint32_t address) const {
    if (address == 0x10000) {  // data memory, at the counter's low bits
        return dataProtected() ? 0 : dataCell(address_ & 0xFF);
    }
    if (address >= kEnhancedConfigBase) {
        return configWord(address);
    }
    return codeProtected() ? 0 : programWord(address);
}

void EnhancedChipModel::programAt(uint32_t address, uint16_t value, uint64_t ns,
                                  std::vector<std::pair<uint32_t, uint16_t>>& out) {
    if (address >= kEnhancedConfigBase) {
        const uint32_t a = kEnhancedConfigBase + (address - kEnhancedConfigBase) % kConfigWindow;
        uint16_t next = static_cast<uint16_t>(configWord(a) & value);
        if (a == kEnhancedCalibration1Address || a == kEnhancedCalibration2Address) {
            record(ns, "the calibration word at " + hex(a) + " was written");
        }
        if (a == kEnhancedConfig2Address && lowVoltage_) {
            next |= kEnhancedLvpBit;
        }
        if (a == kEnhancedDeviceIdAddress ||
            (a > kEnhancedConfigBase + 3 && a < kEnhancedConfig1Address) ||
            a > kEnhancedCalibration2Address) {
            return;  // read only, or reserved
        }
        setConfigWord(a, next);
        out.emplace_back(a, next);
        return;
    }
    if (codeProtected()) {
        return;
    }
    const uint32_t w = address % program_.size();
    program_[w] = static_cast<uint16_t>(program_[w] & value);
    out.emplace_back(address, program_[w]);
}

void EnhancedChipModel::beginProgramming(uint64_t ns, bool external) {
    Cycle cycle{CycleKind::Write, 0, external, ns, {}, std::nullopt, std::nullopt};
    uint64_t length = kProgramRowNs;
    if (lastLoad_ == Load::Program && address_ < kEnhancedConfigBase) {
        const uint32_t n = static_cast<uint32_t>(latches_.size());
        const uint32_t base = address_ - address_ % n;
        for (uint32_t i = 0; i < n; ++i) {
            if (latches_[i]) {
                programAt(base + i, *latches_[i], ns, cycle.words);
            }
        }
        std::fill(latches_.begin(), latches_.end(), std::nullopt);
    } else if (lastLoad_ == Load::Config) {
        if (external && address_ >= kEnhancedConfig1Address) {
            record(ns,
                   "Begin Externally Timed Programming on a configuration word (section 4.3.9)");
        }
        if (address_ >= kEnhancedConfig1Address) {
            length = kConfigWordNs;
        }
        programAt(address_, configLatch_.value_or(kWordMask), ns, cycle.words);
        configLatch_.reset();
    } else if (lastLoad_ == Load::Data) {
        length = kCellNs;
        if (!dataProtected()) {
            const uint32_t c = (address_ & 0xFF) % data_.size();
            data_[c] = external ? static_cast<uint8_t>(data_[c] & *dataLatch_) : *dataLatch_;
            cycle.cell = std::make_pair(c, data_[c]);
        }
        dataLatch_.reset();
    } else {
        record(ns, "Begin Programming with nothing loaded (section 4.3.8)");
    }
    lastLoad_ = Load::None;
    cycle.endNs = ns + (external ? kExternalMaxNs : length);
    startCycle(std::move(cycle));
}

void EnhancedChipModel::endExternal(uint64_t ns) {
    if (!cycle_ || !cycle_->external) {
        return;
    }
    const uint64_t took = ns - cycle_->startNs;
    if (took < kExternalMinNs) {
        cutCycle(ns, "End Externally Timed Programming before TPEXT's 1.0 ms");
        return;
    }
    if (took > kExternalMaxNs) {
        record(ns, "End Externally Timed Programming after TPEXT's 2.1 ms");
    }
    cycle_.reset();
    dischargeUntilNs_ = ns + kEnhancedDischargeNs;
}

void EnhancedChipModel::bulkEraseProgram(uint64_t ns) {
    if (address_ > kLastBulkEraseAddress) {
        record(ns, "Bulk Erase Program Memory with the counter above 8008h (section 4.3.11)");
        return;
    }
    Cycle cycle{CycleKind::Erase, ns + kBulkEraseNs, false, ns, {}, std::nullopt, snapshot()};
    eraseMemory(address_ >= kEnhancedConfigBase, dataProtected());
    startCycle(std::move(cycle));
}

void EnhancedChipModel::bulkEraseData(uint64_t ns) {
    Cycle cycle{CycleKind::Erase, ns + kBulkEraseNs, false, ns, {}, std::nullopt, snapshot()};
    if (!dataProtected()) {
        std::fill(data_.begin(), data_.end(), 0xFF);
    }
    startCycle(std::move(cycle));
}

void EnhancedChipModel::rowErase(uint64_t ns) {
    Cycle cycle{CycleKind::Erase, ns + kRowEraseNs, false, ns, {}, std::nullopt, snapshot()};
    if (address_ >= kEnhancedConfigBase) {
        if (address_ <= kLastBulkEraseAddress) {
            std::fill(std::begin(ids_), std::end(ids_), kWordMask);
        }
    } else if (!codeProtected()) {
        const uint32_t n = facts_->rowWords.value;
        const uint32_t base = (address_ - address_ % n) % static_cast<uint32_t>(program_.size());
        std::fill_n(program_.begin() + base, n, kWordMask);
    }
    startCycle(std::move(cycle));
}

EnhancedChipModel::Snapshot EnhancedChipModel::snapshot() const {
    Snapshot s{program_, data_, {}, config1_, config2_};
    std::copy(std::begin(ids_), std::end(ids_), std::begin(s.ids));
    return s;
}

void EnhancedChipModel::restore(const Snapshot& before) {
    program_ = before.program;
    data_ = before.data;
    std::copy(std::begin(before.ids), std::end(before.ids), std::begin(ids_));
    config1_ = before.config1;
    config2_ = before.config2;
}

void EnhancedChipModel::startCycle(Cycle cycle) {
    cycle_ = std::move(cycle);
}

void EnhancedChipModel::finishCycleIfDone(uint64_t ns) {
    if (cycle_ && !cycle_->external && ns >= cycle_->endNs) {
        cycle_.reset();
    }
}

void EnhancedChipModel::cutCycle(uint64_t ns, const char* when) {
    if (!cycle_) {
        return;
    }
    if (ns >= cycle_->endNs && !cycle_->external) {
        cycle_.reset();
        return;
    }
    record(ns, std::string("a programming cycle cut short by ") + when);
    if (cycle_->before) {
        restore(*cycle_->before);
    }
    for (const auto& [address, value] : cycle_->words) {
        const uint16_t spoiled = static_cast<uint16_t>(~value & kWordMask);
        if (address >= kEnhancedConfigBase) {
            setConfigWord(address, spoiled);
        } else {
            setProgramWord(address, spoiled);
        }
    }
    if (cycle_->cell) {
        data_[cycle_->cell->first] = static_cast<uint8_t>(~cycle_->cell->second);
    }
    cycle_.reset();
}

}  // namespace burnet::sim
