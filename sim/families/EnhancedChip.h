// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An enhanced mid-range chip (PIC12F1822/1840, 16F1823/1825,
// 16F1826/1827/1847) at its programming pins, as Microchip's programming
// document DS41390C gives it; its sizes, ID, latches and calibration
// words are its facts (chip/families/EnhancedChips.h).
//
// What the chip does:
// - High-voltage entry: MCLR rises to VIHH with ICSPCLK and ICSPDAT low, from
//   GND (VPP first: the chip unpowered until MCLR is up) or from VDD (section
//   4.1); it ends when MCLR leaves VPP. VIHH is 8.0-9.0 V (Table 8-1): MCLR
//   raised above 9.0 V is recorded (the level the adapter's VPP is at,
//   setVppMv; the printer-port adapter's is 13 V).
// - Low-voltage entry (section 4.2, Figures 8-8 and 8-9), with the LVP bit of
//   Configuration Word 2 set: MCLR held low, the 32-bit key 0x4D434850
//   ("MCHP") clocked in least significant bit first, each bit taken on a
//   falling edge, and a 33rd clock; programming mode lasts while MCLR stays
//   low. The first clock comes at least TENTH (250 us) after MCLR fell or
//   VPP rose; an earlier one is recorded and taken as nothing.
// - Commands of 6 bits, data words of 16 clocks (start bit, 14 bits, stop
//   bit), LSb first, taken on the falling edge; a data word or the next
//   command at least TDLY (1 us) after the command, else recorded and the
//   word taken corrupted (inverted). A read drives bit i from rising edge
//   i + 2 and lets go after the 16th falling edge.
// - Commands (Table 4-1): 00h Load Configuration (counter to 8000h, a word
//   into the latch), 02h and 03h Load Data for program and data memory, 04h
//   and 05h Read Data, 06h Increment Address (7FFFh wraps to 0000h, FFFFh to
//   8000h), 16h Reset Address, 08h Begin Internally Timed Programming, 18h
//   Begin Externally Timed Programming and 0Ah End Externally Timed
//   Programming (1.0-2.1 ms apart, TDIS 100 us after), 09h Bulk Erase
//   Program Memory, 0Bh Bulk Erase Data Memory, 11h Row Erase Program Memory.
// - Row latches (section 5.0, Table 4-2): a Load Data for program memory
//   fills the latch the counter's low bits name; a Begin Programming writes
//   the loaded latches into the row of latches the counter is in, without an
//   erase (the words end as old AND new), and empties them. In configuration
//   memory a Begin Programming writes the word loaded last at the counter.
//   A Begin Programming with nothing loaded is recorded. A data cell is
//   erased before an internally timed write, not before an externally timed
//   one.
// - Bulk Erase Program Memory from 0000h-7FFFh erases program memory and the
//   configuration words, from 8000h-8008h the user IDs too, and the data
//   memory when CPD is on; from above 8008h it is recorded and does nothing
//   (section 4.3.11). The calibration words at 8009h and 800Ah are never
//   erased (section 3.4); a write to them is recorded (a programmer must
//   leave them) and programs them as any flash word.
// - Code protection (section 6.0): CP clear, program memory reads 0 and takes
//   no writes or row erases; CPD clear, data memory reads 0 and takes no
//   writes, and Bulk Erase Data Memory does nothing. Only Bulk Erase Program
//   Memory lifts either.
// - LVP cannot be programmed to 0 in low-voltage mode (Register 3-3, note 1):
//   the bit stays 1.
// - Cycle times: the facts' exact maxima (2.5 ms a program row, 5 ms a
//   configuration word or cell, 5 ms a bulk erase, 2.5 ms a row erase). A
//   cycle cut short (a clock edge, or leaving programming mode, before its
//   time) is recorded and spoils what it wrote (every bit inverted) or
//   leaves what it erased.
// - Host and chip driving the data line at once is recorded; the line is low.
//
// Line log: 'M' (MCLR at VPP), 'L' (programming mode by the key), 'C', 'D'.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chip/families/EnhancedChips.h"
#include "sim/EmulatedChip.h"

namespace burnet::sim {

inline constexpr uint16_t kEnhancedVihhMaxMv = 9000;
inline constexpr uint64_t kEnhancedEntryHoldNs = 250000;   // TENTH
inline constexpr uint64_t kEnhancedCommandDelayNs = 1000;  // TDLY
inline constexpr uint64_t kEnhancedDischargeNs = 100000;   // TDIS

class EnhancedChipModel {
public:
    explicit EnhancedChipModel(const EnhancedChip& facts);

    void setPins(MclrLevel mclr, bool clock, std::optional<bool> hostData, uint64_t ns);
    // The level MCLR reaches at VPP, in mV.
    void setVppMv(uint16_t mv) { vppMv_ = mv; }
    uint16_t vppMv() const { return vppMv_; }
    void tieDataLine(std::optional<bool> level, uint64_t ns);
    void settle(uint64_t ns);

    bool dataLine() const;
    bool inProgrammingMode() const { return programming_; }
    bool inLowVoltageMode() const { return programming_ && lowVoltage_; }
    bool cycleRunning() const { return cycle_.has_value(); }
    uint32_t addressCounter() const { return address_; }

    // Memory as tests and tools see it.
    uint16_t programWord(uint32_t word) const;
    void setProgramWord(uint32_t word, uint16_t value);
    // 8000h-81FFh as the chip reads it (protection aside).
    uint16_t configWord(uint32_t address) const;
    void setConfigWord(uint32_t address, uint16_t value);
    uint8_t dataCell(uint32_t cell) const;
    void setDataCell(uint32_t cell, uint8_t value);
    uint16_t calibrationWord(uint32_t index) const { return calibration_[index % 2]; }
    // Erased, with the factory's calibration words and LVP set.
    void factoryState();
    void setRevision(uint8_t revision) { revision_ = revision & kEnhancedRevisionMask; }

    const EnhancedChip& facts() const { return *facts_; }
    uint32_t programWords() const { return static_cast<uint32_t>(program_.size()); }
    uint32_t dataCells() const { return static_cast<uint32_t>(data_.size()); }
    bool codeProtected() const { return (config1_ & kEnhancedCpBit) == 0; }
    bool dataProtected() const { return (config1_ & kEnhancedCpdBit) == 0; }

    // The rising clock edges seen, for the least time a host can take.
    uint64_t clocks() const { return clocks_; }
    const std::vector<TimingViolation>& violations() const { return violations_; }
    void clearViolations() { violations_.clear(); }
    const std::vector<LineChange>& lineLog() const { return lineLog_; }
    void clearLineLog() { lineLog_.clear(); }
    void setLineLogging(bool on) { logging_ = on; }

private:
    enum class Phase { Command, LoadWord, ReadWord, SkipWord };
    enum class Load { None, Program, Config, Data };
    enum class CycleKind { Write, Erase };
    struct Snapshot {
        std::vector<uint16_t> program;
        std::vector<uint8_t> data;
        uint16_t ids[kEnhancedIdWords];
        uint16_t config1, config2;
    };
    struct Cycle {
        CycleKind kind;
        uint64_t endNs;
        bool external = false;
        uint64_t startNs = 0;
        // What a write wrote (to spoil when cut short) or an erase replaced.
        std::vector<std::pair<uint32_t, uint16_t>> words;  // address, value written
        std::optional<std::pair<uint32_t, uint8_t>> cell;
        std::optional<Snapshot> before;
    };

    void record(uint64_t ns, std::string what);
    void log(uint64_t ns, char line, bool level);
    void enter(uint64_t ns, bool lowVoltage);
    void leave(uint64_t ns);
    void risingEdge(uint64_t ns);
    void fallingEdge(uint64_t ns);
    void keyBit(bool bit, uint64_t ns);
    void finishCommand(uint64_t ns);
    void finishWord(uint64_t ns);
    void beginProgramming(uint64_t ns, bool external);
    void endExternal(uint64_t ns);
    void bulkEraseProgram(uint64_t ns);
    void bulkEraseData(uint64_t ns);
    void rowErase(uint64_t ns);
    void startCycle(Cycle cycle);
    void finishCycleIfDone(uint64_t ns);
    void cutCycle(uint64_t ns, const char* when);
    Snapshot snapshot() const;
    void restore(const Snapshot& before);
    void eraseMemory(bool ids, bool data);
    uint16_t readAt(uint32_t address) const;
    void programAt(uint32_t address, uint16_t value, uint64_t ns,
                   std::vector<std::pair<uint32_t, uint16_t>>& out);
    void increment();
    bool lvpBit() const { return (config2_ & kEnhancedLvpBit) != 0; }

    const EnhancedChip* facts_;
    std::vector<uint16_t> program_;
    std::vector<uint8_t> data_;
    uint16_t ids_[kEnhancedIdWords];
    uint16_t config1_ = 0x3FFF;
    uint16_t config2_ = 0x3FFF;
    uint16_t calibration_[kEnhancedCalibrationWords];
    uint8_t revision_ = 0;

    // Pins.
    MclrLevel mclr_ = MclrLevel::Gnd;
    bool clock_ = false;
    std::optional<bool> hostData_;
    std::optional<bool> chipData_;
    std::optional<bool> tie_;
    uint16_t vppMv_ = 13000;
    uint64_t mclrSince_ = 0;
    uint64_t lastDataChangeNs_ = 0;
    uint64_t lastFallNs_ = 0;

    // Entry by the key.
    uint32_t keyShift_ = 0;
    int keyBits_ = 0;
    bool keyMatched_ = false;

    // Serial programming.
    bool programming_ = false;
    bool lowVoltage_ = false;
    uint64_t enteredNs_ = 0;
    bool held_ = false;  // a clock came within TENTH: nothing is taken until the next entry
    uint32_t address_ = 0;
    Phase phase_ = Phase::Command;
    int command_ = 0;
    int bits_ = 0;
    uint32_t shift_ = 0;
    bool wordCorrupt_ = false;
    bool dropCommand_ = false;
    uint16_t readValue_ = 0;
    int readRises_ = 0;
    std::optional<uint64_t> commandEndNs_;
    std::optional<uint64_t> dischargeUntilNs_;
    std::vector<std::optional<uint16_t>> latches_;
    std::optional<uint16_t> configLatch_;
    std::optional<uint8_t> dataLatch_;
    Load lastLoad_ = Load::None;
    std::optional<Cycle> cycle_;

    uint64_t clocks_ = 0;
    std::vector<TimingViolation> violations_;
    std::vector<LineChange> lineLog_;
    bool logging_ = true;
};

}  // namespace burnet::sim
