// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/EmulatedChip.h"

#include "sim/families/EnhancedChip.h"

#include <algorithm>
#include <cstdio>

namespace burnet::sim {

namespace {

constexpr int kCommandBits = 6;
constexpr int kWordClocks = 16;
constexpr uint32_t kConfigEnd = 0x3FFF;
constexpr uint32_t kUserEnd = 0x1FFF;
constexpr size_t kHistoryLimit = 8;
constexpr uint64_t kNsPerMs = 1000000;
constexpr uint32_t kIdWords = 4;

enum Command : int {
    kLoadConfiguration = 0,
    kProtectEraseFirst = 1,
    kLoadProgram = 2,
    kLoadData = 3,
    kReadProgram = 4,
    kReadData = 5,
    kIncrement = 6,
    kProtectEraseSecond = 7,
    kBeginProgramming = 8,
    kBulkEraseProgram = 9,
    kBulkEraseData = 11,
    kBeginProgrammingOnly = 24,  // the 16F84A only
};

bool takesWord(int command) {
    return command == kLoadConfiguration || command == kLoadProgram || command == kLoadData ||
           command == kReadProgram || command == kReadData;
}

// A word taken with a timing fault: the latched value with its lowest clean
// bit inverted, which differs from every value that agrees with it on the
// clean bits, the one the host meant included.
uint16_t corrupted(uint16_t value, uint16_t cleanBits, uint16_t width) {
    const uint16_t clean = cleanBits & width;
    if (clean == 0) {
        return static_cast<uint16_t>(value ^ width);
    }
    const uint16_t lowest = static_cast<uint16_t>(clean & (~clean + 1));
    return static_cast<uint16_t>((value ^ lowest) & width);
}

std::string text(const char* format, double value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A chip of no family the emulated chip knows takes its commands 0 to 8 and
// nothing else.
constexpr FamilyModel kNoModel{"", false, false, false, false};

uint16_t lowestBit(uint16_t bits) {
    return static_cast<uint16_t>(bits & (~bits + 1));
}

}  // namespace

std::vector<ChipKind> chipKinds() {
    std::vector<ChipKind> kinds;
    for (int i = 0; i < deviceCount(); ++i) {
        kinds.push_back(static_cast<ChipKind>(i));
    }
    return kinds;
}

const DeviceEntry& profileOf(ChipKind kind) {
    return deviceRow(builtInDevices(), static_cast<int>(kind));
}

uint32_t programWordsOf(ChipKind kind) {
    return profileOf(kind).codeWords;
}

uint32_t dataCellsOf(ChipKind kind) {
    return profileOf(kind).dataBytes;
}

const char* chipName(ChipKind kind) {
    return profileOf(kind).shortName;
}

const ChipFacts& chipFacts(ChipKind kind) {
    return *profileOf(kind).facts;
}

EmulatedChip::EmulatedChip(ChipKind kind, ChipModelSwitches switches)
    : kind_(kind),
      profile_(&profileOf(kind)),
      model_(familyModelOf(*profile_) != nullptr ? *familyModelOf(*profile_) : kNoModel),
      switches_(switches),
      program_(programWordsOf(kind), kErasedWord),
      data_(dataCellsOf(kind), kErasedCell) {
    if (!switches_.unimplementedConfigReadsZero) {
        upperConfig_.assign(kConfigEnd + 1 - (kConfigBase + 8), kErasedWord);
    }
    if (profile_->rows.bulkSelfTimed) {
        model_.bulkErasesTimeThemselves = true;
        model_.programEraseTakesConfigWord = true;
    }
    if (profile_->configWords.size() > 1) {
        const ChipConfigWord& second = profile_->configWords[1];
        secondWordAddress_ = kConfigBase + (second.address - profile_->layout.configBase);
        secondImplemented_ = second.implemented;
    }
    factoryState();
    // A chip of the enhanced family answers by that family's own model.
    if (profile_->enhanced != nullptr) {
        enhanced_ = std::make_unique<EnhancedChipModel>(*profile_->enhanced);
    }
}

EmulatedChip::EmulatedChip(const burnet::EnhancedChip& facts) : EmulatedChip() {
    enhanced_ = std::make_unique<EnhancedChipModel>(facts);
}

EmulatedChip::~EmulatedChip() = default;
EmulatedChip::EmulatedChip(EmulatedChip&&) noexcept = default;
EmulatedChip& EmulatedChip::operator=(EmulatedChip&&) noexcept = default;

bool EmulatedChip::inLowVoltageMode() const {
    return enhanced_ ? enhanced_->inLowVoltageMode() : programming_ && lowVoltageEntry_;
}

bool EmulatedChip::inProgrammingMode() const {
    return enhanced_ ? enhanced_->inProgrammingMode() : programming_;
}

bool EmulatedChip::cycleRunning() const {
    return enhanced_ ? enhanced_->cycleRunning() : cycle_.has_value();
}

uint32_t EmulatedChip::addressCounter() const {
    return enhanced_ ? enhanced_->addressCounter() : address_;
}

const std::vector<TimingViolation>& EmulatedChip::violations() const {
    return enhanced_ ? enhanced_->violations() : violations_;
}

void EmulatedChip::clearViolations() {
    if (enhanced_) {
        enhanced_->clearViolations();
    }
    violations_.clear();
}

const std::vector<LineChange>& EmulatedChip::lineLog() const {
    return enhanced_ ? enhanced_->lineLog() : lineLog_;
}

void EmulatedChip::setLineLogging(bool on) {
    if (enhanced_) {
        enhanced_->setLineLogging(on);
    }
    logging_ = on;
}

void EmulatedChip::clearLineLog() {
    if (enhanced_) {
        enhanced_->clearLineLog();
    }
    lineLog_.clear();
}

// ---- memory as tests and tools see it ----

void EmulatedChip::eraseAll() {
    std::fill(program_.begin(), program_.end(), kErasedWord);
    std::fill(std::begin(config_), std::end(config_), kErasedWord);
    std::fill(upperConfig_.begin(), upperConfig_.end(), kErasedWord);
    std::fill(data_.begin(), data_.end(), kErasedCell);
    secondWord_ = kErasedWord;
}

void EmulatedChip::factoryState() {
    eraseAll();
    const ChipCalibration& cal = profile_->calibration;
    if (cal.osccalLastWord) {
        program_.back() = cal.emulatedOsccal;
    }
    uint16_t& word = config_[kConfigWordAddress - kConfigBase];
    word = static_cast<uint16_t>((word & ~cal.configBits) | cal.emulatedConfigBits);
    calibrationWord_ = cal.wordAddress != 0 ? cal.emulatedWord : kErasedWord;
}

uint16_t EmulatedChip::programWord(uint32_t word) const {
    return program_[word % programWords()];
}

void EmulatedChip::setProgramWord(uint32_t word, uint16_t value) {
    program_[word % programWords()] = value & kErasedWord;
}

uint16_t EmulatedChip::configWord(uint32_t address) const {
    return readProgramSpace(kConfigBase | (address & kUserEnd));
}

void EmulatedChip::setConfigWord(uint32_t address, uint16_t value) {
    writeLocation(kConfigBase | (address & kUserEnd), Target::Program, value);
}

uint8_t EmulatedChip::dataCell(uint32_t cell) const {
    return data_[cell % data_.size()];
}

void EmulatedChip::setDataCell(uint32_t cell, uint8_t value) {
    data_[cell % data_.size()] = value;
}

// The lowest protection bit tells: clear, the memory is protected (bit 4 on
// the classic chips, CP bit 13 and CPD bit 8 on the 16F62xA).
bool EmulatedChip::codeProtected() const {
    const uint16_t bit = lowestBit(profile_->caps.codeProtection);
    return (config_[kConfigWordAddress - kConfigBase] & bit) == 0;
}

bool EmulatedChip::dataProtected() const {
    const uint16_t bit = lowestBit(profile_->caps.dataProtection);
    return bit != 0 && (config_[kConfigWordAddress - kConfigBase] & bit) == 0 &&
           switches_.protectedCodeReadsZero;
}

bool EmulatedChip::dataHidden() const {
    return switches_.protectedCodeReadsZero &&
           dataMemoryProtected(*profile_, config_[kConfigWordAddress - kConfigBase]);
}

uint16_t EmulatedChip::deviceId() const {
    if (!hasDeviceId()) {
        return 0;
    }
    const uint16_t bits =
        switches_.deviceIdBits != 0 ? switches_.deviceIdBits : profile_->caps.deviceId;
    return static_cast<uint16_t>((bits & ~kRevisionBits & kErasedWord) |
                                 (switches_.revision & kRevisionBits));
}

uint16_t EmulatedChip::codeProtectionBits() const {
    return profile_->caps.codeProtection | profile_->caps.dataProtection;
}

bool EmulatedChip::writesBlocked() const {
    return codeProtected() && switches_.protectedCodeReadsZero;
}

uint16_t EmulatedChip::readProgramSpace(uint32_t address) const {
    if (address < kConfigBase) {
        const uint32_t word = address % programWords();
        const bool readable = !writesBlocked() ||
                              (model_.lastWordReadsThroughProtection && word + 1 == programWords());
        return readable ? program_[word] : 0;
    }
    if (hasCalibrationWord(address)) {
        return calibrationWord_;
    }
    if (address == kDeviceIdAddress && hasDeviceId()) {
        return deviceId();
    }
    const uint32_t offset = address - kConfigBase;
    if (address == kConfigWordAddress) {
        return shapedConfigWord(config_[offset], profile_->caps.configImplemented);
    }
    if (isSecondWord(address)) {
        return shapedConfigWord(secondWord_, secondImplemented_);
    }
    if (offset < 4) {
        return config_[offset];
    }
    if (switches_.unimplementedConfigReadsZero) {
        return 0;
    }
    return offset < 8 ? config_[offset] : upperConfig_[offset - 8];
}

// The bits a configuration word does not implement read as 0 or 1, as the
// switch says.
uint16_t EmulatedChip::shapedConfigWord(uint16_t word, uint16_t implemented) const {
    const uint16_t gaps = kErasedWord & ~implemented;
    return static_cast<uint16_t>(switches_.configWordGapsReadZero ? word & ~gaps : word | gaps);
}

void EmulatedChip::eraseSecondWord(Cycle& cycle) {
    if (secondWordAddress_ != 0) {
        cycle.secondWord = secondWord_;
        secondWord_ = kErasedWord;
    }
}

// The stored word, whatever protection makes a read show.
uint16_t EmulatedChip::programSpaceWord(uint32_t address) const {
    if (address < kConfigBase) {
        return program_[address % programWords()];
    }
    if (isSecondWord(address)) {
        return secondWord_;
    }
    const uint32_t offset = address - kConfigBase;
    if (offset < 8) {
        return config_[offset];
    }
    return upperConfig_.empty() ? kErasedWord : upperConfig_[offset - 8];
}

void EmulatedChip::writeLocation(uint32_t address, Target target, uint16_t value) {
    if (target == Target::Data) {
        if (!dataHidden()) {
            data_[address % data_.size()] = static_cast<uint8_t>(value);
        }
        return;
    }
    value &= kErasedWord;
    if (address < kConfigBase) {
        if (!writesBlocked()) {
            program_[address % programWords()] = value;
        }
        return;
    }
    if (address == kDeviceIdAddress && hasDeviceId()) {
        return;  // the device ID is read only
    }
    if (isSecondWord(address)) {
        secondWord_ = value;
        return;
    }
    if (hasCalibrationWord(address)) {
        calibrationWord_ = value;  // as a real chip's may be, by mistake
        return;
    }
    const uint32_t offset = address - kConfigBase;
    const bool implemented = offset < 4 || address == kConfigWordAddress;
    if (implemented) {
        config_[offset] = value;  // the bits it does not implement are shaped when read
    } else if (!switches_.unimplementedConfigReadsZero) {
        (offset < 8 ? config_[offset] : upperConfig_[offset - 8]) = value;
    }
}

// ---- the pins ----

bool EmulatedChip::dataLine() const {
    if (enhanced_) {
        return enhanced_->dataLine();
    }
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
    return true;  // the pull-up
}

void EmulatedChip::record(uint64_t ns, std::string what) {
    if (violations_.size() < kViolationLimit) {
        violations_.push_back({ns, std::move(what)});
    }
}

void EmulatedChip::log(uint64_t ns, char line, bool level) {
    if (!logging_) {
        return;
    }
    if (lineLog_.size() >= kLineLogLimit) {
        // Drop the older half at once, so that a long run costs amortised O(1).
        lineLog_.erase(lineLog_.begin(), lineLog_.begin() + kLineLogLimit / 2);
    }
    lineLog_.push_back({ns, line, level});
}

void EmulatedChip::checkContention(uint64_t ns) {
    const bool both = hostData_.has_value() && chipData_.has_value() && !tie_;
    if (both && !contention_ && programming_) {
        record(ns, "host and chip drive the data line at once");
    }
    contention_ = both;
}

namespace {

// TVHHR, MCLR's rise from VIL to VIHH: 1 us on the 16F62xA (DS41196), 8 us
// on the first chips (DS30262).
uint64_t mclrRiseNs(ChipKind kind) {
    switch (kind) {
        case ChipKind::PIC16F627A:
        case ChipKind::PIC16F628A:
        case ChipKind::PIC16F648A: return 1000;
        default: return 8000;
    }
}

}  // namespace

void EmulatedChip::setPins(MclrLevel mclr, bool clock, std::optional<bool> hostData, uint64_t ns) {
    if (enhanced_) {
        enhanced_->setPins(mclr, clock, hostData, ns);
        return;
    }
    finishCycleIfDone(ns);
    const MclrLevel previousMclr = mclr_;
    const bool wasVpp = previousMclr == MclrLevel::Vpp;
    if (mclr != mclr_) {
        mclr_ = mclr;
        log(ns, 'M', mclr == MclrLevel::Vpp);
        checkVppWindow(ns);
        const bool leavesEntryLevel = lowVoltageEntry_ ? mclr == MclrLevel::Gnd : wasVpp;
        if (leavesEntryLevel && programming_) {
            leaveProgramming(ns);
        }
    }

    const bool before = dataLine();
    hostData_ = hostData;
    const bool after = dataLine();
    if (after != before) {
        dataLevelChanged(ns, before, after);
    }
    checkContention(ns);

    if (clock != clock_) {
        clock_ = clock;
        log(ns, 'C', clock);
        if (programming_) {
            if (clock) {
                risingEdge(ns);
            } else {
                fallingEdge(ns);
            }
        }
    }

    // Only a rise from GND enters programming mode: at Vcc the chip runs its
    // program, and raising MCLR further leaves it running, unless MCLR was
    // only passing Vcc within the rise time.
    bool risesFromGnd = previousMclr == MclrLevel::Gnd;
    if (previousMclr == MclrLevel::Vcc && mclr_ == MclrLevel::Vpp && vccFromGndNs_) {
        risesFromGnd = ns - *vccFromGndNs_ <= mclrRiseNs(kind_);
    }
    if (mclr != previousMclr) {
        vccFromGndNs_.reset();
        if (previousMclr == MclrLevel::Gnd && mclr_ == MclrLevel::Vcc) {
            vccFromGndNs_ = ns;
        }
    }
    if (risesFromGnd && mclr_ == MclrLevel::Vpp && previousMclr != MclrLevel::Vpp) {
        if (pgm_ && lowVoltageEnabled()) {
            record(ns, "MCLR raised to Vpp with PGM high (PGM is held low for high voltage)");
        }
        lowVoltageEntry_ = false;
        enterProgramming(ns);
    }
    if (previousMclr == MclrLevel::Gnd && mclr_ == MclrLevel::Vcc && pgm_ && lowVoltageEnabled()) {
        if (ns - pgmRoseNs_ < kPgmHoldNs) {
            record(ns, text("MCLR rose %.0f ns after PGM (hold time 5000 ns)",
                            static_cast<double>(ns - pgmRoseNs_)));
            return;
        }
        lowVoltageEntry_ = true;
        enterProgramming(ns);
    }
}

bool EmulatedChip::lowVoltageEnabled() const {
    const uint16_t bit = profile_->caps.lowVoltageBit;
    return bit != 0 && (config_[7] & bit) != 0;
}

void EmulatedChip::setPgm(bool high, uint64_t ns) {
    finishCycleIfDone(ns);
    if (high == pgm_ || profile_->caps.pgmSocketPin == 0) {
        return;
    }
    pgm_ = high;
    log(ns, 'P', high);
    if (high) {
        pgmRoseNs_ = ns;
    }
    if (!programming_) {
        return;
    }
    if (lowVoltageEntry_) {
        if (!high) {
            leaveProgramming(ns);
        }
    } else if (lowVoltageEnabled()) {
        record(ns, "PGM changed in high-voltage programming mode");
    }
}

void EmulatedChip::tieDataLine(std::optional<bool> level, uint64_t ns) {
    if (enhanced_) {
        enhanced_->tieDataLine(level, ns);
        return;
    }
    finishCycleIfDone(ns);
    const bool before = dataLine();
    tie_ = level;
    const bool after = dataLine();
    if (after != before) {
        dataLevelChanged(ns, before, after);
    }
    checkContention(ns);
}

void EmulatedChip::settle(uint64_t ns) {
    if (enhanced_) {
        enhanced_->settle(ns);
        return;
    }
    finishCycleIfDone(ns);
}

void EmulatedChip::dataLevelChanged(uint64_t ns, bool before, bool after) {
    log(ns, 'D', after);
    dataHistory_.push_back({ns, before, after});
    if (dataHistory_.size() > kHistoryLimit) {
        dataHistory_.erase(dataHistory_.begin());
    }
    if (!programming_ || latchedBit_ == LatchedBit::None || ns < latchedFallNs_ ||
        ns - latchedFallNs_ >= kSetupHoldNs) {
        return;
    }
    record(ns, text("data changed %.0f ns after the falling clock edge (hold time 100 ns)",
                    static_cast<double>(ns - latchedFallNs_)));
    if (latchedBit_ == LatchedBit::WordBit) {
        dirty_ |= 1u << latchedIndex_;
    } else if (latchedBit_ == LatchedBit::WordEnd && latch_) {
        latch_->corrupt = true;
    }
}

bool EmulatedChip::levelAt(int64_t ns) const {
    for (auto it = dataHistory_.rbegin(); it != dataHistory_.rend(); ++it) {
        if (static_cast<int64_t>(it->ns) <= ns) {
            return it->after;
        }
    }
    return dataHistory_.empty() ? dataLine() : dataHistory_.front().before;
}

// ---- programming mode ----

void EmulatedChip::enterProgramming(uint64_t ns) {
    if (clock_ || dataLine()) {
        record(ns, clock_ ? "MCLR raised to Vpp with the clock line high"
                          : "MCLR raised to Vpp with the data line high");
        return;
    }
    programming_ = true;
    address_ = 0;
    phase_ = Phase::Command;
    bits_ = 0;
    shift_ = 0;
    dirty_ = 0;
    wordEarly_ = false;
    commandDropped_ = false;
    readInverted_ = false;
    latch_.reset();
    cycle_.reset();
    previous_[0] = previous_[1] = -1;
    bulkArmed_.reset();
    commandEndNs_.reset();
    latchedBit_ = LatchedBit::None;
    enteredNs_ = ns;
    clockedSinceEntry_ = false;
    if (rowChip()) {
        clearRowLatches();
    }
    if (onEnter_) {
        onEnter_();
    }
}

void EmulatedChip::leaveProgramming(uint64_t ns) {
    if (cycle_) {
        cutCycle(ns, "programming mode left");
    }
    programming_ = false;
    latchedBit_ = LatchedBit::None;
    if (chipData_) {
        const bool before = dataLine();
        chipData_.reset();
        if (dataLine() != before) {
            log(ns, 'D', dataLine());
        }
    }
    if (onLeave_) {
        onLeave_();
    }
}

void EmulatedChip::risingEdge(uint64_t ns) {
    // A cycle the programmer times runs on while it clocks in End Programming.
    if (cycle_ && !cycle_->external) {
        cutCycle(ns, "clock rose");
    }
    if (!clockedSinceEntry_) {
        clockedSinceEntry_ = true;
        if (ns - enteredNs_ < kVppHoldNs) {
            record(ns, text("clock rose %.0f ns after MCLR reached Vpp (hold time 5000 ns)",
                            static_cast<double>(ns - enteredNs_)));
            commandDropped_ = true;  // the chip is not listening yet
        }
    }
    bool early = false;
    if (commandEndNs_) {
        const uint64_t gap = ns - *commandEndNs_;
        commandEndNs_.reset();
        if (gap < kCommandDelayNs) {
            early = true;
            record(ns, text("clock rose %.0f ns after the command (delay 1000 ns)",
                            static_cast<double>(gap)));
        }
    }
    switch (phase_) {
        case Phase::Command:
            if (bits_ == 0 && early) {
                commandDropped_ = true;
            }
            break;
        case Phase::LoadWord:
            if (bits_ == 0 && early) {
                wordEarly_ = true;
            }
            break;
        case Phase::ReadWord: {
            ++readRises_;
            if (readRises_ == 1 && early) {
                readInverted_ = true;
            }
            const bool before = dataLine();
            if (readRises_ >= 2 && readRises_ <= 15) {
                const bool bit = ((readValue_ >> (readRises_ - 2)) & 1) != 0;
                chipData_ = bit != readInverted_;
            } else if (readRises_ == kWordClocks) {
                chipData_.reset();
            }
            if (dataLine() != before) {
                dataLevelChanged(ns, before, dataLine());
            }
            checkContention(ns);
            break;
        }
        case Phase::SkipWord: break;
    }
}

void EmulatedChip::fallingEdge(uint64_t ns) {
    ++clockPulses_;
    if (phase_ == Phase::ReadWord || phase_ == Phase::SkipWord) {
        latchedBit_ = LatchedBit::None;
        if (++wordFalls_ == kWordClocks) {
            phase_ = Phase::Command;
            chipData_.reset();
        }
        return;
    }

    // The bit takes the level the line had before the set-up window opened.
    const int64_t windowStart = static_cast<int64_t>(ns) - static_cast<int64_t>(kSetupHoldNs);
    const bool level = levelAt(windowStart);
    for (const DataChange& change : dataHistory_) {
        if (static_cast<int64_t>(change.ns) > windowStart && change.ns <= ns) {
            record(ns, text("data changed %.0f ns before the falling clock edge (set-up time "
                            "100 ns)",
                            static_cast<double>(ns - change.ns)));
            dirty_ |= 1u << bits_;
            break;
        }
    }
    shift_ |= static_cast<uint32_t>(level) << bits_;
    latchedFallNs_ = ns;
    latchedIndex_ = bits_;
    ++bits_;
    if (phase_ == Phase::Command) {
        latchedBit_ = LatchedBit::CommandBit;
        if (bits_ == kCommandBits) {
            finishCommand(ns);
        }
    } else {
        latchedBit_ = LatchedBit::WordBit;
        if (bits_ == kWordClocks) {
            finishLoadWord();
            latchedBit_ = LatchedBit::WordEnd;
        }
    }
}

void EmulatedChip::finishCommand(uint64_t ns) {
    const int command = static_cast<int>(shift_ & 0x3F);
    bits_ = 0;
    shift_ = 0;
    dirty_ = 0;
    wordFalls_ = 0;
    commandEndNs_ = ns;
    if (commandDropped_) {
        // Clocked in before the chip was ready: not carried out.
        commandDropped_ = false;
        if (takesWord(command)) {
            phase_ = Phase::SkipWord;
        }
        return;
    }
    if (rowChip() && rowCommand(command, ns)) {
        previous_[0] = previous_[1];
        previous_[1] = command;
        return;
    }
    switch (command) {
        case kLoadConfiguration:
            address_ = kConfigBase;
            loadTarget_ = Target::Program;
            phase_ = Phase::LoadWord;
            break;
        case kLoadProgram:
            loadTarget_ = Target::Program;
            phase_ = Phase::LoadWord;
            break;
        case kLoadData:
            loadTarget_ = Target::Data;
            phase_ = Phase::LoadWord;
            break;
        case kReadProgram:
        case kReadData:
            readValue_ = command == kReadProgram ? readProgramSpace(address_)
                         : dataHidden()          ? 0
                                                 : data_[address_ % data_.size()];
            readRises_ = 0;
            readInverted_ = false;
            phase_ = Phase::ReadWord;
            break;
        case kIncrement: increment(); break;
        case kBeginProgramming: beginCycle(command, ns); break;
        case kBeginProgrammingOnly:
            if (chipFacts(kind_).programOnly.ms != 0) {
                beginCycle(command, ns);
            }
            break;
        case kBulkEraseProgram:
        case kBulkEraseData:
            if (model_.bulkErasesTimeThemselves) {
                bulkEraseNow(command, ns);
            } else {
                armBulkErase(command, ns);
            }
            break;
        default: break;  // 1 and 7 act with the next command; others do nothing
    }
    previous_[0] = previous_[1];
    previous_[1] = command;
}

// 9 and 11 set up a bulk erase only straight after a Load Data of all ones.
void EmulatedChip::armBulkErase(int command, uint64_t ns) {
    bulkArmed_.reset();
    const bool clean = latch_ && !latch_->corrupt;
    bool loaded = false;
    if (command == kBulkEraseProgram) {
        loaded = previous_[1] == kLoadProgram && clean && latch_->value == kErasedWord;
    } else {
        loaded = clean && ((previous_[1] == kLoadData && (latch_->value & 0xFF) == 0xFF) ||
                           (previous_[1] == kLoadProgram && latch_->value == kErasedWord));
    }
    if (!loaded) {
        char what[96];
        std::snprintf(what, sizeof what,
                      "command %d without a Load Data of all ones directly before it", command);
        record(ns, what);
        return;
    }
    bulkArmed_ = command == kBulkEraseProgram ? CycleKind::BulkProgram : CycleKind::BulkData;
}

// A 9 or 11 on a chip whose bulk erases time themselves: the erase begins
// with the command; no Begin Programming follows it.
void EmulatedChip::bulkEraseNow(int command, uint64_t ns) {
    bulkArmed_.reset();
    const CycleKind kind =
        command == kBulkEraseProgram ? CycleKind::BulkProgram : CycleKind::BulkData;
    const uint64_t length = uint64_t{chipFacts(kind_).eraseCycle.ms} * kNsPerMs;
    cycle_ = Cycle{kind, ns, ns + length, address_, std::nullopt, {}, {}, {}, 0, {}};
    startCycle(*cycle_);
}

void EmulatedChip::beginCycle(int command, uint64_t ns) {
    // Each kind of cycle takes the time the chip's facts give it.
    const ChipFacts& facts = chipFacts(kind_);
    CycleKind kind = CycleKind::Write;
    uint16_t lengthMs =
        latch_ && latch_->target == Target::Data ? facts.cellCycle.ms : facts.wordCycle.ms;
    if (command == kBeginProgrammingOnly) {
        kind = CycleKind::ProgramOnly;
        lengthMs = facts.programOnly.ms;
    }
    // The protection erase: 1 and 7 before 8 at 0x2007, on the chips that have it.
    if (model_.protectionErase && command == kBeginProgramming &&
        previous_[0] == kProtectEraseFirst && previous_[1] == kProtectEraseSecond &&
        address_ == kConfigWordAddress) {
        // After a Load Data for data memory of all ones the same steps erase
        // the data memory alone (Microchip's MR_ChpErase87x).
        const bool dataLoaded = latch_ && latch_->target == Target::Data && !latch_->corrupt &&
                                (latch_->value & 0xFF) == 0xFF;
        kind = dataLoaded ? CycleKind::DataErase : CycleKind::ChipErase;
        lengthMs = facts.eraseCycle.ms;
    } else if ((previous_[1] == kBulkEraseProgram || previous_[1] == kBulkEraseData) &&
               bulkArmed_) {
        kind = *bulkArmed_;
        lengthMs = facts.eraseCycle.ms;
    }
    uint64_t length = uint64_t{lengthMs} * kNsPerMs;
    // A chip whose facts give a typical cycle takes it unless told to take
    // the longest (the 16C84, 16F84 and 16F83).
    if (!switches_.longestCycles && facts.typicalCycle.ms != 0 &&
        (kind == CycleKind::Write || kind == CycleKind::ProgramOnly)) {
        length = std::min(length, uint64_t{facts.typicalCycle.ms} * kNsPerMs);
    }
    bulkArmed_.reset();
    cycle_ = Cycle{kind, ns, ns + length, address_, latch_, {}, {}, {}, 0, {}};
    startCycle(*cycle_);
}

void EmulatedChip::finishLoadWord() {
    Latch latch;
    latch.value = static_cast<uint16_t>((shift_ >> 1) & kErasedWord);
    latch.target = loadTarget_;
    latch.cleanBits = static_cast<uint16_t>(~(dirty_ >> 1) & kErasedWord);
    latch.corrupt = wordEarly_ || dirty_ != 0;
    latch_ = latch;
    if (rowChip() && previous_[1] == kLoadProgram) {
        rowLoad();
    }
    phase_ = Phase::Command;
    bits_ = 0;
    shift_ = 0;
    dirty_ = 0;
    wordEarly_ = false;
}

void EmulatedChip::increment() {
    if (address_ < kConfigBase) {
        address_ = (address_ + 1) & kUserEnd;
    } else {
        address_ = address_ == kConfigEnd ? kConfigBase : address_ + 1;
    }
}

// ---- programming cycles ----

void EmulatedChip::finishCycleIfDone(uint64_t ns) {
    if (cycle_ && ns >= cycle_->endNs) {
        cycle_.reset();
    }
}

void EmulatedChip::cutCycle(uint64_t ns, const char* when) {
    const Cycle cut = std::move(*cycle_);
    cycle_.reset();
    char what[128];
    std::snprintf(what, sizeof what, "%s %.3f ms into the programming cycle (%.0f ms needed)", when,
                  static_cast<double>(ns - cut.startNs) / 1e6,
                  static_cast<double>(cut.endNs - cut.startNs) / 1e6);
    record(ns, what);
    spoilCycle(cut);
}

void EmulatedChip::startCycle(Cycle& cycle) {
    switch (cycle.kind) {
        case CycleKind::Write:
        case CycleKind::ProgramOnly: {
            if (!cycle.latch) {
                return;  // nothing loaded: the cycle writes nothing
            }
            const Latch& latch = *cycle.latch;
            const uint16_t width = latch.target == Target::Data ? 0xFF : kErasedWord;
            uint16_t value = static_cast<uint16_t>(latch.value & width);
            if (latch.corrupt) {
                value = corrupted(value, latch.cleanBits, width);
            }
            if (latch.target == Target::Program && cycle.address == kConfigWordAddress &&
                (writesBlocked() || dataProtected())) {
                // Protection is lifted only by the erase: a code-protection
                // bit that is clear stays clear when the word is programmed.
                const uint16_t cleared = static_cast<uint16_t>(
                    codeProtectionBits() & ~config_[kConfigWordAddress - kConfigBase]);
                value = static_cast<uint16_t>(value & ~cleared);
            }
            if (cycle.kind == CycleKind::ProgramOnly) {
                // No erase first: bits already programmed to 0 stay 0.
                const uint16_t old = latch.target == Target::Data
                                         ? data_[cycle.address % data_.size()]
                                         : programSpaceWord(cycle.address);
                value = static_cast<uint16_t>(value & old);
            }
            writeLocation(cycle.address, latch.target, value);
            return;
        }
        case CycleKind::BulkProgram:
            if (model_.bulkErasesTimeThemselves && cycle.address >= kConfigBase) {
                // With the counter in configuration memory the erase takes the
                // ID words and the configuration word too, protected or not
                // (DS41196).
                cycle.program = program_;
                cycle.config.assign(std::begin(config_), std::end(config_));
                std::fill(program_.begin(), program_.end(), kErasedWord);
                for (uint32_t k = 0; k < 4; ++k) {
                    config_[k] = kErasedWord;
                }
                config_[kConfigWordAddress - kConfigBase] = kErasedWord;
                eraseSecondWord(cycle);
            } else if (model_.programEraseTakesConfigWord) {
                // From any counter value: program memory and the
                // configuration word, protected or not; the ID words from
                // configuration memory only; never the calibration word.
                cycle.program = program_;
                cycle.config.assign(std::begin(config_), std::end(config_));
                std::fill(program_.begin(), program_.end(), kErasedWord);
                if (cycle.address >= kConfigBase) {
                    std::fill(config_, config_ + kIdWords, kErasedWord);
                }
                config_[kConfigWordAddress - kConfigBase] = kErasedWord;
                eraseSecondWord(cycle);
            } else if (!writesBlocked()) {
                cycle.program = program_;
                std::fill(program_.begin(), program_.end(), kErasedWord);
                // With the counter in configuration memory the ID words go too.
                if (cycle.address >= kConfigBase) {
                    cycle.ids.assign(config_, config_ + kIdWords);
                    std::fill(config_, config_ + kIdWords, kErasedWord);
                }
            }
            return;
        case CycleKind::BulkData:
            // Not on a code-protected 16F84A, nor on a chip whose data memory
            // is protected (DS41196: its configuration word is erased first).
            if ((codeProtected() && chipFacts(kind_).dataEraseBlockedWhenProtected) ||
                dataProtected()) {
                return;
            }
            cycle.data = data_;
            std::fill(data_.begin(), data_.end(), kErasedCell);
            return;
        case CycleKind::DataErase:
            cycle.data = data_;
            std::fill(data_.begin(), data_.end(), kErasedCell);
            return;
        case CycleKind::RowWrite: rowWriteStart(cycle); return;
        case CycleKind::RowErase: rowEraseStart(cycle); return;
        case CycleKind::WholeChipErase: wholeChipEraseStart(cycle); return;
        case CycleKind::ChipErase:
            cycle.program = program_;
            cycle.configWord = config_[kConfigWordAddress - kConfigBase];
            // The data memory goes only when the chip was protected: an
            // unprotected chip's cells need their own bulk erase.
            if (codeProtected()) {
                cycle.data.assign(std::begin(data_), std::end(data_));
                std::fill(std::begin(data_), std::end(data_), kErasedCell);
            }
            std::fill(program_.begin(), program_.end(), kErasedWord);
            config_[kConfigWordAddress - kConfigBase] = kErasedWord;
            eraseSecondWord(cycle);
            return;
    }
}

// A write cut short leaves the intended value with every bit inverted; an
// erase cut short erases nothing.
void EmulatedChip::spoilCycle(const Cycle& cycle) {
    if (cycle.kind == CycleKind::RowWrite) {
        for (size_t i = 0; i < cycle.rowAddresses.size(); ++i) {
            writeLocation(cycle.rowAddresses[i], Target::Program,
                          static_cast<uint16_t>(cycle.rowWords[i] ^ kErasedWord));
        }
        return;
    }
    if (cycle.kind == CycleKind::Write || cycle.kind == CycleKind::ProgramOnly) {
        if (cycle.latch) {
            const Latch& latch = *cycle.latch;
            const uint16_t width = latch.target == Target::Data ? 0xFF : kErasedWord;
            writeLocation(cycle.address, latch.target,
                          static_cast<uint16_t>((latch.value ^ width) & width));
        }
        return;
    }
    if (!cycle.program.empty()) {
        program_ = cycle.program;
    }
    if (!cycle.data.empty()) {
        data_ = cycle.data;
    }
    if (!cycle.config.empty()) {
        std::copy(cycle.config.begin(), cycle.config.end(), std::begin(config_));
    }
    if (!cycle.ids.empty()) {
        std::copy(cycle.ids.begin(), cycle.ids.end(), config_);
    }
    if (cycle.kind == CycleKind::ChipErase) {
        config_[kConfigWordAddress - kConfigBase] = cycle.configWord;
    }
    if (cycle.secondWord) {
        secondWord_ = *cycle.secondWord;
    }
}

}  // namespace burnet::sim
