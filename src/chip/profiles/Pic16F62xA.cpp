// SPDX-License-Identifier: GPL-3.0-or-later
// The PIC16F627A, PIC16F628A and PIC16F648A: the 18-pin flash chips of
// Microchip's programming document DS41196, programmed as Microchip's own
// programmer does (its scripts for these chips: the 16F628A's device file
// rows). 1024, 2048 and 4096 program words, 128, 128 and 256 EEPROM cells,
// each in a layout of its own.

#include "chip/DeviceTable.h"

namespace burnet {

namespace {

// FOSC2:0 at bits 4, 1 and 0, as gputils' p16f628a.inc names the eight
// modes (_FOSC_LP to _FOSC_EXTRCCLK).
constexpr FieldValue kOscillators[] = {
    {0x00, "LP"},       {0x01, "XT"},        {0x02, "HS"},      {0x03, "EC"},
    {0x10, "INTOSCIO"}, {0x11, "INTOSCCLK"}, {0x12, "EXTRCIO"}, {0x13, "EXTRCCLK"},
};

// The word of p16f628a.inc: WDTE bit 2 (1 = on), PWRTE bit 3 (0 = on),
// MCLRE bit 5 (1: RA5 is MCLR), BOREN bit 6, LVP bit 7 (1: RB4 is PGM), CPD
// bit 8 and CP bit 13 (0 = protected). Bits 12-9 are not implemented.
constexpr ConfigField kFields[] = {
    {"oscillator", "osc", "oscillator", 0x0013, 0x0013, 0, kOscillators},
    {"WDTE", "wdte", "watchdog timer", 0x0004, 0x0004, 0x0004, {}},
    {"PWRTE", "pwrte", "power-up timer", 0x0008, 0x0008, 0x0000, {}},
    {"MCLRE", "mclre", "MCLR on RA5", 0x0020, 0x0020, 0x0020, {}},
    {"BOREN", "boren", "brown-out reset", 0x0040, 0x0040, 0x0040, {}},
    {"LVP", "lvp", "low-voltage programming on RB4/PGM", 0x0080, 0x0080, 0x0080, {}},
    {"CPD", "cpd", "data memory protection", 0x0100, 0x0100, 0x0000, {}},
    {"CP", "cp", "code protection", 0x2000, 0x2000, 0x0000, {}},
};

// The controls: the eight oscillator modes, then the seven flags; a sync
// sets the flags first.
constexpr FieldControl kControls[] = {
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7},
    {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0},
};
constexpr uint8_t kSyncOrder[] = {14, 13, 12, 11, 10, 9, 8, 0, 1, 2, 3, 4, 5, 6, 7};

constexpr ConfigWordFields kConfig{kFields, kControls, kSyncOrder};

// The programming facts, each with its source: DS41196 and the scripts of
// Microchip's programmer for these chips. Every wait is at least the
// document's maximum, which a slow chip within its specification may take.
constexpr SourcedMs kWordCycle{
    4,
    "DS41196G Table 4-1, programming cycle time TPROG max 4 ms; Microchip's script "
    "MR_ProgMemWr1Int.1 waits less (\"int timed 2.5ms\", 2.51 ms)"};
constexpr SourcedMs kCellCycle{
    6,
    "DS41196G Table 4-1, data EEPROM programming cycle time TDPROG max 6 ms; Microchip's "
    "script MR_EEWr1Int.1 waits less (\"1byte write int timed 5.5ms\", 5.46 ms)"};
constexpr SourcedMs kNoProgramOnly{0,
                                   "not used: Microchip's scripts for these chips program with "
                                   "command 8 only"};
constexpr SourcedMs kEraseWait{10,
                               "DS41196G Table 4-1, bulk erase cycle time TERA max 6 ms; "
                               "Microchip's script MR_ChpEraseEE10msI (\"Erase progmem (09) & "
                               "EE(0B), int timed 10ms\", 10.9 ms each)"};

constexpr EraseStep kChipEraseSteps[] = {
    {chipfacts::kLoadConfiguration, 0x0000, false},
    {chipfacts::kBulkEraseProgram, kNoData, true},
    {chipfacts::kBulkEraseData, kNoData, true},
};
constexpr EraseStep kProgramEraseSteps[] = {
    {chipfacts::kLoadProgram, 0x3FFF, false},
    {chipfacts::kBulkEraseProgram, kNoData, true},
};
constexpr EraseStep kDataEraseSteps[] = {
    {chipfacts::kBulkEraseData, kNoData, true},
};
// Load Configuration first: with the counter in configuration memory the
// program erase takes the ID words and the configuration word (and with it
// the protection) too; then the data memory.
constexpr EraseSequence kChipErase{kChipEraseSteps, 3,
                                   "Microchip's script MR_ChpEraseEE10msI; DS41196, Bulk Erase "
                                   "Program Memory and Bulk Erase Data Memory"};
// From counter value 0, as DS41196G section 3.1 gives it: Load Data for
// Program Memory 0x3FFF, Bulk Erase Program Memory, wait TERA. With the
// counter in program memory the ID words stay (Table 3-1).
constexpr EraseSequence kProgramErase{kProgramEraseSteps, 2,
                                      "DS41196G section 3.1, Bulk Erase Program Memory (Load Data "
                                      "0x3FFF, command 9, wait TERA) with the counter at 0, "
                                      "which leaves the ID words (Table 3-1)"};
constexpr EraseSequence kDataErase{kDataEraseSteps, 1, "DS41196, Bulk Erase Data Memory"};

constexpr SourcedRange kVpp{12000, 12000,
                            "Microchip's device file, family Midrange/Standard (vpp 12 V)"};
constexpr SourcedRange kVdd{2000, 5500,
                            "DS41196G Table 4-1, VDD level for word operations, program and "
                            "data memory, 2.0-5.5 V"};

constexpr ChipFacts factsOf(const char* chip, uint16_t deviceId, const char* deviceIdSource) {
    return ChipFacts{chip,
                     kWordCycle,
                     kCellCycle,
                     kNoProgramOnly,
                     kEraseWait,
                     kChipErase,
                     kProgramErase,
                     kDataErase,
                     false,
                     "DS41196: the data memory of a chip with CPD set is erased after the "
                     "configuration word",
                     deviceId,
                     0x3FE0,
                     deviceIdSource,
                     kVpp,
                     kVdd,
                     4500,
                     "DS41196G Table 4-1, VDD level for Bulk Erase operations, 4.5-5.5 V; "
                     "Microchip's device file, vdd_erase of these chips"};
}

constexpr ChipFacts kF627aFacts =
    factsOf("PIC16F627A", 0x1040, "DS41196; Microchip's device file, device_id 0x1040");
constexpr ChipFacts kF628aFacts =
    factsOf("PIC16F628A", 0x1060, "DS41196; Microchip's device file, device_id 0x1060");
constexpr ChipFacts kF648aFacts =
    factsOf("PIC16F648A", 0x1100, "DS41196; Microchip's device file, device_id 0x1100");

// CP bit 13 and CPD bit 8 (Microchip's cp_mask 0x2000 and dp_mask 0x0100).
// RB4/PGM enters low-voltage programming while LVP is set: high-voltage
// programming must hold it low. The configuration word implements bits 13
// and 8-0: bits 12-9 read as 1 by DS41196G (Register 3-1) but as 0 by the
// data sheet DS40044, so only the others are compared (DS41196G Table 3-3,
// CFGW & 0x21FF; Microchip's config_masks 0x21ff).
constexpr ChipCapabilities capabilities(const ChipFacts& facts) {
    return ChipCapabilities{facts.deviceId, facts.deviceIdMask, 0x2000, 0x0100, "RB4/PGM", 0x21FF};
}

// The Write session waits the facts; VPP goes on before VDD (DS41196's entry
// for a chip whose program may have turned MCLR off and run the internal
// oscillator; Microchip's "HVProgEntryVpp1st" for this family).
constexpr ChipAlgorithm kAlgorithm{EraseKind::BulkErases, ConfigStage::IdsAndConfigWord,
                                   EntryOrder::VppFirst,  kWordCycle.ms,
                                   kCellCycle.ms,         kWordCycle.ms,
                                   kEraseWait.ms};
// write --fast: as on every chip, the word cycle and the erase wait of the
// facts (a cell waits its own cycle).
constexpr ProgrammingCycle kCycle{kWordCycle.ms, kEraseWait.ms, true};

}  // namespace

void fillPic16F62xARows(DeviceEntry* out) {
    out[0] = {"PIC 16F627A",
              0,
              1024,
              128,
              1,
              "16F627A",
              packedLayout(1024, 128),
              kConfig,
              capabilities(kF627aFacts),
              kAlgorithm,
              kCycle,
              &kF627aFacts};
    out[1] = {"PIC 16F628A",
              0,
              2048,
              128,
              1,
              "16F628A",
              packedLayout(2048, 128),
              kConfig,
              capabilities(kF628aFacts),
              kAlgorithm,
              kCycle,
              &kF628aFacts};
    out[2] = {"PIC 16F648A",
              0,
              4096,
              256,
              1,
              "16F648A",
              packedLayout(4096, 256),
              kConfig,
              capabilities(kF648aFacts),
              kAlgorithm,
              kCycle,
              &kF648aFacts};
}

}  // namespace burnet
