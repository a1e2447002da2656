// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PIC16C84, PIC16F84, PIC16F83 or PIC16F84A as its programming pins see it:
// MCLR, the clock line (RB6) and the data line (RB7). It is told every pin
// change with the time it happened and behaves as a chip in serial
// programming mode does.
//
// Where the rules come from: Microchip's PIC16F8X EEPROM memory programming
// document (DS30262; DS30189 for the 16C84), the PIC16F84A data sheet
// (DS35007), and the scripts Microchip's own programmer runs on these chips.
// The cycle times are the chips' facts (their chip file), each with its
// source.
//
// What the chip does:
// - Programming mode starts when MCLR rises from GND to Vpp while clock and
//   data are low (address counter 0, no word loaded) and ends when MCLR
//   leaves Vpp. MCLR raised to Vpp from Vcc, where the chip runs its program,
//   does not start it (DS30262, DS30189: RB6 and RB7 held low while MCLR
//   rises from VIL to VIHH).
// - The first clock edge must come at least 5 us after MCLR reached Vpp
//   (THLD0, both programming documents); the command clocked in earlier is not
//   carried out (its data word, if it takes one, is clocked through).
// - Commands are 6 clocks, data words 16 (start bit, 14 bits, stop bit), least
//   significant bit first; each bit is taken on the falling clock edge.
// - After a read command (4, 5) the chip drives the data line with bit i from
//   the rising edge of clock i + 2 of the following 16, and lets go of it at
//   the 16th rising edge.
// - Commands: 0 Load Configuration (counter to 0x2000, takes a word), 2 Load
//   Data for program memory, 3 Load Data for data memory, 4 Read Data from
//   program memory, 5 Read Data from data memory, 6 Increment Address,
//   8 Begin Erase/Programming: a cycle that erases the location at the
//   counter and writes the loaded word there, on every chip (both
//   programming documents: an erase before write is done). On the 16F84A only,
//   24 Begin Programming Only: the same without the erase, so the location
//   keeps every bit that is already 0 and ends as old AND new (DS30262;
//   Microchip's scripts erase the chip before a run of these). The other
//   chips ignore 24.
// - Bulk erases, as both programming documents give them: Load Data for program
//   memory with 0x3FFF, then 9, then Begin Programming erases the program
//   memory (not on a code-protected chip), and the ID words too when the
//   counter is in configuration memory; a Load Data of all ones (command 3
//   with 0xFF in the cell's bits, or command 2 with 0x3FFF), then 11, then
//   Begin Programming erases the data memory (not on a code-protected
//   16F84A). A 9 or 11 without its load of
//   all ones directly before it arms nothing: the Begin Programming after it
//   is an ordinary write of whatever was loaded. On the 16F84A the Begin
//   Programming may be 8 or 24.
// - 1 and 7 directly before 8 at 0x2007 make that cycle the erase that clears
//   program memory and the configuration word even on a code-protected chip,
//   and the data memory only on a chip that was protected (the host follows
//   it with 1 and 7 once more, which do nothing further; Microchip's script
//   MR_ChpErase87x then erases the data memory of an unprotected chip with
//   its own Load Data, 1, 7, 8: after a Load Data for data memory of all
//   ones, 1, 7 and 8 at 0x2007 erase the data memory alone, protected or not).
//   Other codes are ignored.
// - Cycle times, from the chips' facts: 20 ms for every word and cell cycle
//   of the 16C84, 16F84 and 16F83; on the 16F84A 8 ms for command 8 and 4 ms
//   for command 24; 10 ms for a bulk or protection erase. The 20 ms are
//   held with switch longestCycles; without it the three original chips
//   finish a word or cell in 10 ms, as most do.
// - Memory: program words (1024, or 512 on the 16F83; the counter wraps on
//   the implemented size), ID words 0x2000-0x2003, configuration word 0x2007,
//   64 data cells. Erased: 0x3FFF words, 0xFF cells. The counter runs from
//   0x1FFF back to 0 and, in the configuration space, from 0x3FFF to 0x2000.
//   The 16F84A also has its device ID at 0x2006, read only: 0x0560 in bits
//   5-13 and the silicon revision in bits 0-4 (Microchip's device file); switches revision and
//   deviceIdBits change what it reads.
// - Code protection: configuration word bit 4 clear, on all four chips. A
//   protected chip reads 0x0000 from program memory and ignores writes to it,
//   and a write of the configuration word cannot set its clear protection
//   bits again (bit 4 on the 16C84, bits 4-13 on the F parts, DS35007 for
//   the 16F84A): only the erase lifts protection (switch
//   protectedCodeReadsZero). The locations 0x2004-0x2006 (0x2004 and 0x2005
//   on the 16F84A) and 0x2008-0x3FFF read 0x0000 and ignore writes (switch
//   unimplementedConfigReadsZero; off, they keep what is written, erased
//   0x3FFF).
// - On the 16C84, 16F84, 16F83 and 16F84A code protection keeps the data
//   memory from the programmer too: its cells read 0x00 and take no writes
//   (DS30262, section 4.0: "all program data memory locations read all '0's
//   ... Further programming is disabled for the entire program memory as
//   well as data memory"; the data sheets: "the device programmer can no
//   longer access this memory"); the erases still clear it. The 16F62xA's
//   data memory is kept by its own bit, CPD. Both with switch
//   protectedCodeReadsZero.
// - The configuration word's bits the profile does not name as implemented
//   read as 1, or as 0 with switch configWordGapsReadZero.
//
// - Factory calibration (the chip file's calibration and
//   emulated_calibration): a fresh chip (factoryState, and a sim:FILE that
//   does not exist yet) holds the OSCCAL RETLW at its last program word and
//   the BG bits in its configuration word, which its bulk erases take as
//   any other word and bit (DS41191), or the calibration word at 0x2008,
//   which they spare (DS41204); the emulated chip file keeps the first two,
//   the calibration word comes from the chip file at every start.
//
// Timing is checked on the times given, and every fault is recorded as a
// TimingViolation (so are the sequence faults above: a bulk erase command
// without its load, a clock edge within the hold time). The model of what a
// fault does, chosen to be deterministic and never to pass a verify by luck:
// - Set-up and hold (100 ns each side of a falling edge that takes a command
//   or word bit): the bit takes the level the line had 100 ns before the
//   edge. A word with such a fault, or loaded less than 1 us after its
//   command, is stored corrupted: the latched word with its lowest cleanly
//   taken bit inverted (all bits inverted when none was clean), so it differs
//   from every value the host may have meant. Commands are carried out as
//   latched.
// - A rising edge less than 1 us after a command's last falling edge: a data
//   word that follows is corrupted (a load) or read out inverted (a read); a
//   command that follows is dropped (its data word, if it takes one, is
//   clocked through without effect).
// - A cycle's outcome shows in memory as soon as it starts (so that a test or
//   tool that waited sees it at once); it is taken back when the cycle is cut
//   short.
// - A programming cycle cut short (a rising clock edge or leaving programming
//   mode before the chip's cycle time is over): the location written gets
//   the intended value with all bits inverted; an erase cut short erases
//   nothing. The command whose clock cut it is carried out.
// - MCLR raised to Vpp with clock or data high: programming mode is not
//   entered. A rise that passes Vcc on its way counts as a rise from GND
//   when it reaches Vpp within the chip's MCLR rise time (TVHHR: 8 us on the
//   16C84, 16F84, 16F83 and 16F84A, DS30262; 1 us on the 16F62xA, DS41196).
// - Low-voltage programming, on the chips with a PGM pin (the 16F62xA's RB4):
//   with the LVP bit of the configuration word set, MCLR rising from GND to
//   Vcc while PGM has been high for at least 5 us (TLVPP, DS41196) enters
//   programming mode, which ends when MCLR falls or PGM does. PGM raised
//   later, with the LVP bit clear, or too short a time before: the chip runs
//   its program. MCLR raised to Vpp with PGM high on a chip whose LVP bit
//   is set, or PGM changing in high-voltage programming mode, is recorded
//   (the document: PGM held low, it is edge sensitive).
// - Host and chip driving the data line at once: the line is low.
//
// The row family (its chip file's rows, sim/families/RowCycles.cpp):
// - Load Data for Program Memory puts its word in the write latch the low
//   bits of the counter pick; a cycle writes the whole row the counter is in
//   from the latches, which then hold all ones again (so do they after End
//   Programming and on entry). A word loaded but not written by a cycle of
//   its own row is not written. Load Configuration's word is not latched.
// - The write cycle the chip times itself (Begin Erase/Programming, 8, on
//   the 16F87xA) erases the row first: a latch the host did not load erases
//   its word. Cut short by a clock edge or by leaving programming mode, the
//   row gets every intended word with all bits inverted.
// - A cycle the programmer times (Begin Programming Only, or Begin Erase,
//   then End Programming) runs until its End Programming: ended sooner than
//   the document's minimum (or later than its maximum, where it gives one),
//   by another command, or by leaving programming mode, it spoils its row
//   (an erase erases nothing). Begin Programming Only does not erase: a
//   word ends as old AND new. Begin Erase takes the erase row (32 words) the
//   counter is in, or the data cell after a Load Data for Data Memory.
// - In configuration memory a row cycle writes the ID words, and a
//   configuration word only when the counter points at it.
// - Bulk Erase Program Memory or Bulk Erase Data Memory, then Begin
//   Erase/Programming (or Begin Erase), erase without a load before them;
//   the program erase takes the ID words from configuration memory, never
//   the configuration word, and neither works on a protected memory. Chip
//   Erase (31), timed by the chip, takes program memory, data memory and the
//   configuration word, protected or not, and the ID words from
//   configuration memory.
//
// Line log: every level change of 'M' (MCLR; level true when at Vpp, false at
// Vcc or GND, each change logged), 'C' (clock), 'D' (the data line as the
// chip and host see it) and 'P' (PGM), with its time. On by default; it keeps the newest
// kLineLogLimit entries.

#include <cstdint>
#include <functional>
#include <memory>

#include <optional>
#include <string>
#include <vector>
#include "chip/DeviceTable.h"

#include "chip/ChipFacts.h"
#include "sim/families/FamilyModel.h"

namespace burnet {
struct EnhancedChip;
}

namespace burnet::sim {

class EnhancedChipModel;

// A chip model is its device-list row (the chip files' profile), whose
// index it has: a chip of a known family read from a chip file is emulated
// as static_cast<ChipKind>(its index). The names are the shipped chips'
// places in the list.
enum class ChipKind { PIC16C84, PIC16F84, PIC16F83, PIC16F84A, PIC16F627A, PIC16F628A, PIC16F648A };
// The shipped chips' kinds; chipKinds() gives every loaded chip's.
inline constexpr ChipKind kChipKinds[] = {
    ChipKind::PIC16C84,   ChipKind::PIC16F84,   ChipKind::PIC16F83,  ChipKind::PIC16F84A,
    ChipKind::PIC16F627A, ChipKind::PIC16F628A, ChipKind::PIC16F648A};
enum class MclrLevel { Gnd, Vcc, Vpp };

struct TimingViolation {
    uint64_t ns;
    std::string what;
};

struct LineChange {
    uint64_t ns;
    char line;  // 'M', 'C', 'D' or 'P'
    bool level;
};

struct ChipModelSwitches {
    bool unimplementedConfigReadsZero = true;
    bool protectedCodeReadsZero = true;
    uint8_t revision = 0x02;  // bits 0-4 of the device ID, on the chips that have one
    // Bits 5-13 of that ID; 0 is the chip's own, another value makes it
    // answer as another chip in the same socket (a 16F628A's 0x1060, say).
    uint16_t deviceIdBits = 0;
    // The configuration word's bits the chip does not implement (the
    // 16F62xA's bits 12-9): off, they read as 1, as the programming document
    // has them (DS41196G, Register 3-1: "Read as '1'"); on, they read as 0, as
    // the data sheet has them (DS40044F, Register 14-1: "Read as '0'").
    bool configWordGapsReadZero = false;
    // On: a 16C84, 16F84 or 16F83 takes the full 20 ms its facts make a driver
    // allow for a word or cell. Off: it finishes in kTypicalCycleNs, as most
    // of them do, which the Write's fixed 12 ms waits count on. The other
    // chips take their facts' cycle times either way.
    bool longestCycles = false;
};

inline constexpr uint32_t kConfigBase = 0x2000;
inline constexpr uint32_t kConfigWordAddress = 0x2007;
inline constexpr uint32_t kDataCells = 64;
inline constexpr uint16_t kErasedWord = 0x3FFF;
inline constexpr uint8_t kErasedCell = 0xFF;
inline constexpr uint16_t kCodeProtectBit = 0x10;  // clear: code protected
inline constexpr uint64_t kSetupHoldNs = 100;
inline constexpr uint64_t kCommandDelayNs = 1000;
inline constexpr uint64_t kTypicalCycleNs = 10000000;  // 16C84/F84/F83 without longestCycles
inline constexpr uint64_t kVppHoldNs = 5000;           // MCLR at Vpp to the first clock
inline constexpr uint64_t kPgmHoldNs = 5000;           // PGM high to MCLR rising (TLVPP)
inline constexpr uint32_t kDeviceIdAddress = 0x2006;
inline constexpr uint16_t kRevisionBits = 0x001F;
inline constexpr size_t kLineLogLimit = size_t{1} << 20;
inline constexpr size_t kViolationLimit = 10000;

// Every loaded chip's kind, in device-list order.
std::vector<ChipKind> chipKinds();

// The profile a model keeps to, and what it gives.
const DeviceEntry& profileOf(ChipKind kind);
uint32_t programWordsOf(ChipKind kind);
uint32_t dataCellsOf(ChipKind kind);
const char* chipName(ChipKind kind);  // the profile's short name: "16C84", ..., "16F648A"
// The chip's programming facts: its cycle times (chip/ChipFacts.h).
const ChipFacts& chipFacts(ChipKind kind);

class EmulatedChip {
public:
    explicit EmulatedChip(ChipKind kind = ChipKind::PIC16F84, ChipModelSwitches switches = {});
    // An enhanced mid-range chip: its own model (sim/families/EnhancedChip.h)
    // takes the pins, and enhanced() gives its memories and rules.
    explicit EmulatedChip(const burnet::EnhancedChip& facts);
    ~EmulatedChip();
    EmulatedChip(EmulatedChip&&) noexcept;
    EmulatedChip& operator=(EmulatedChip&&) noexcept;
    EnhancedChipModel* enhanced() const { return enhanced_.get(); }

    // Pin levels, given on every change with the time in ns (from the Clock).
    // hostData: the level the host drives, std::nullopt when it releases the line.
    void setPins(MclrLevel mclr, bool clock, std::optional<bool> hostData, uint64_t ns);
    // The chip's PGM pin (RB4 on the 16F62xA); ignored by the chips without one.
    void setPgm(bool high, uint64_t ns);
    // The voltage MCLR has at Vpp, in mV, where the programmer tells it (0:
    // not known). At Vpp outside the chip's own VIHH (its facts' vpp) it is a
    // violation, once for each rise to Vpp or change of the voltage. An
    // enhanced mid-range chip's own model takes it (13 V unless told) and
    // holds it to its 9 V ceiling.
    void setVppMv(uint16_t mv, uint64_t ns = 0);
    uint16_t vppMv() const;
    bool pgm() const { return pgm_; }
    // Whether programming mode was entered at low voltage.
    bool inLowVoltageMode() const;
    // A wire holding the data line to Vcc (true) or GND (false) whatever drives
    // it; nullopt removes it.
    void tieDataLine(std::optional<bool> level, uint64_t ns);
    // Lets time pass without a pin change: a programming cycle whose time is up
    // is finished.
    void settle(uint64_t ns);

    // The level on the data line now (pulled high when nobody drives).
    bool dataLine() const;
    bool inProgrammingMode() const;
    bool cycleRunning() const;
    uint32_t addressCounter() const;
    MclrLevel mclr() const { return mclr_; }

    // Memory, for tests and tools (addresses as the chip has them; the program
    // word index wraps on the implemented size, the cell index on 64).
    uint16_t programWord(uint32_t word) const;
    void setProgramWord(uint32_t word, uint16_t value);
    uint16_t configWord(uint32_t address) const;  // 0x2000..0x3FFF, as the chip reads it
    void setConfigWord(uint32_t address, uint16_t value);
    uint8_t dataCell(uint32_t cell) const;  // the cell index wraps on the chip's cells
    void setDataCell(uint32_t cell, uint8_t value);
    void eraseAll();  // every word 0x3FFF, every cell 0xFF, IDs included
    // A chip as it leaves the factory: erased, with the calibration values
    // its chip file gives (OSCCAL, the configuration word's BG bits, the
    // calibration word at 0x2008).
    void factoryState();
    uint16_t calibrationWord() const { return calibrationWord_; }
    // The clock pulses (falling edges) taken since the chip was made: the
    // clocking a session cannot do without, at whatever speed.
    uint64_t clockPulses() const { return clockPulses_; }
    bool codeProtected() const;
    // What 0x2006 reads: the device ID; 0x0000 on the chips without one.
    uint16_t deviceId() const;

    ChipKind kind() const { return kind_; }
    uint32_t programWords() const { return static_cast<uint32_t>(program_.size()); }
    uint32_t dataCells() const { return static_cast<uint32_t>(data_.size()); }
    bool dataProtected() const;
    // Whether the programmer can reach the data memory: not while the cells
    // are protected, by CPD or, on the classic chips, by code protection.
    bool dataHidden() const;
    const ChipModelSwitches& switches() const { return switches_; }

    const std::vector<TimingViolation>& violations() const;
    void clearViolations();
    const std::vector<LineChange>& lineLog() const;
    void setLineLogging(bool on);
    void clearLineLog();

    // Called each time the chip enters programming mode, before it takes a
    // command, and each time it leaves it (for persistence).
    void setOnEnterProgrammingMode(std::function<void()> callback) {
        onEnter_ = std::move(callback);
    }
    void setOnLeaveProgrammingMode(std::function<void()> callback) {
        onLeave_ = std::move(callback);
    }

private:
    enum class Phase { Command, LoadWord, ReadWord, SkipWord };
    enum class CycleKind {
        Write,
        ProgramOnly,
        BulkProgram,
        BulkData,
        ChipErase,
        DataErase,
        RowWrite,
        RowErase,
        WholeChipErase
    };
    enum class Target { Program, Data };
    // What the last falling edge that took a bit belonged to, for the hold check.
    enum class LatchedBit { None, CommandBit, WordBit, WordEnd };

    struct Latch {
        uint16_t value = 0;
        Target target = Target::Program;
        bool corrupt = false;
        uint16_t cleanBits = 0x3FFF;  // the bits taken without a timing fault
    };
    struct Cycle {
        CycleKind kind;
        uint64_t startNs;
        uint64_t endNs;
        uint32_t address;
        std::optional<Latch> latch;
        // What an erase replaced, put back when the cycle is cut short.
        std::vector<uint16_t> program;
        std::vector<uint8_t> data;
        std::vector<uint16_t> ids;
        uint16_t configWord = 0;
        std::vector<uint16_t> config;  // the ID words and the configuration word, when erased
        // The row family: a cycle the programmer ends (endNs is then the
        // most it may run), and a row's addresses and intended words.
        bool external = false;
        uint64_t minNs = 0;
        uint64_t maxNs = 0;  // 0: no most
        bool erasesFirst = false;
        std::vector<uint32_t> rowAddresses{};
        std::vector<uint16_t> rowWords{};
        std::optional<uint16_t> secondWord{};  // the second configuration word, when erased
    };
    struct DataChange {
        uint64_t ns;
        bool before;
        bool after;
    };

    void record(uint64_t ns, std::string what);
    void log(uint64_t ns, char line, bool level);
    void dataLevelChanged(uint64_t ns, bool before, bool after);
    bool levelAt(int64_t ns) const;
    void checkContention(uint64_t ns);

    void enterProgramming(uint64_t ns);
    void leaveProgramming(uint64_t ns);
    void risingEdge(uint64_t ns);
    void fallingEdge(uint64_t ns);
    void finishCommand(uint64_t ns);
    void finishLoadWord();
    void finishCycleIfDone(uint64_t ns);
    void cutCycle(uint64_t ns, const char* when);
    void startCycle(Cycle& cycle);
    void beginCycle(int command, uint64_t ns);
    void armBulkErase(int command, uint64_t ns);
    void spoilCycle(const Cycle& cycle);
    void writeLocation(uint32_t address, Target target, uint16_t value);
    void increment();

    uint16_t readProgramSpace(uint32_t address) const;
    uint16_t programSpaceWord(uint32_t address) const;  // what a cycle starts from
    bool writesBlocked() const;
    uint16_t codeProtectionBits()
        const;  // the profile's: bit 4 on the 16C84, bits 4-13 on the F parts
    bool hasDeviceId() const { return profile_->caps.deviceId != 0; }
    bool lowVoltageEnabled() const;
    void bulkEraseNow(int command, uint64_t ns);

    // The row family's rules (sim/families/RowCycles.cpp).
    bool rowChip() const { return profile_->rows.any(); }
    bool rowCommand(int command, uint64_t ns);  // false: not one of its cycle commands
    void rowLoad();
    void rowBegin(CycleKind kind, const RowCycle& timing, uint64_t ns);
    void rowWriteStart(Cycle& cycle);
    void rowEraseStart(Cycle& cycle);
    void wholeChipEraseStart(Cycle& cycle);
    void endProgramming(uint64_t ns);
    void clearRowLatches();
    std::vector<uint16_t> rowLatches_;

    ChipKind kind_;
    const DeviceEntry* profile_;
    FamilyModel model_;  // the rules of the chip's family
    ChipModelSwitches switches_;
    std::vector<uint16_t> program_;
    uint16_t config_[8];
    std::vector<uint16_t> upperConfig_;  // 0x2008-0x3FFF, kept only with the switch off
    uint16_t calibrationWord_ = 0x3FFF;  // the chip file's calibration word, where it has one
    uint64_t clockPulses_ = 0;
    // The chip file's second configuration word (0x2008 on the 16F88) at its
    // place from 0x2000, 0 without one: kept, erased and read in its
    // implemented bits as the first word is.
    uint32_t secondWordAddress_ = 0;
    uint16_t secondImplemented_ = 0x3FFF;
    uint16_t secondWord_ = 0x3FFF;
    bool isSecondWord(uint32_t address) const {
        return secondWordAddress_ != 0 && address == secondWordAddress_;
    }
    uint16_t shapedConfigWord(uint16_t word, uint16_t implemented) const;
    void eraseSecondWord(Cycle& cycle);
    bool hasCalibrationWord(uint32_t address) const {
        return address >= kConfigBase + 8 && address == profile_->calibration.wordAddress;
    }
    std::vector<uint8_t> data_;

    void checkVppWindow(uint64_t ns);

    // Pins.
    MclrLevel mclr_ = MclrLevel::Gnd;
    uint16_t vppMv_ = 0;
    bool clock_ = false;
    bool pgm_ = false;
    uint64_t pgmRoseNs_ = 0;
    std::optional<uint64_t> vccFromGndNs_;  // when MCLR rose from GND to Vcc
    bool lowVoltageEntry_ = false;
    std::optional<bool> hostData_;
    std::optional<bool> chipData_;
    std::optional<bool> tie_;
    bool contention_ = false;

    // Serial programming state.
    bool programming_ = false;
    uint32_t address_ = 0;
    Phase phase_ = Phase::Command;
    Target loadTarget_ = Target::Program;
    int bits_ = 0;
    uint32_t shift_ = 0;
    uint32_t dirty_ = 0;  // bits taken with a set-up or hold fault
    bool wordEarly_ = false;
    bool commandDropped_ = false;
    bool readInverted_ = false;
    uint16_t readValue_ = 0;
    int readRises_ = 0;
    int wordFalls_ = 0;
    std::optional<Latch> latch_;
    std::optional<Cycle> cycle_;
    int previous_[2] = {-1, -1};          // the commands before this one, newest last
    std::optional<CycleKind> bulkArmed_;  // a 9 or 11 that had its load of all ones
    uint64_t enteredNs_ = 0;              // when programming mode began
    bool clockedSinceEntry_ = false;
    std::optional<uint64_t> commandEndNs_;  // last falling edge of the last command
    uint64_t latchedFallNs_ = 0;
    LatchedBit latchedBit_ = LatchedBit::None;
    int latchedIndex_ = 0;
    std::vector<DataChange> dataHistory_;  // the newest few data-line changes

    std::vector<TimingViolation> violations_;
    std::vector<LineChange> lineLog_;
    bool logging_ = true;
    std::function<void()> onEnter_;
    std::function<void()> onLeave_;
    std::unique_ptr<EnhancedChipModel> enhanced_;
};

}  // namespace burnet::sim
