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
// bit 8 and CP bit 13 (0 = protected). Bits 9-12 read as 1.
constexpr ConfigField kFields[] = {
    {"oscillator", "osc", "oscillator", 0x0013, 0x0013, 0, kOscillators},
    {"WDTE", "wdte", "watchdog timer", 0x0004, 0x0004, 0x0004, {}},
    {"PWRTE", "pwrte", "power-up timer", 0x0008, 0x0008, 0x0000, {}},
    {"MCLRE", "mclre", "RA5 is MCLR", 0x0020, 0x0020, 0x0020, {}},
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

// The device IDs of DS41196 in bits 5-13 of 0x2006; CP bit 13 and CPD bit 8
// (Microchip's cp_mask 0x2000 and dp_mask 0x0100). RB4/PGM enters
// low-voltage programming while LVP is set: high-voltage programming must
// hold it low.
// Cycle times (DS41196, and the waits of Microchip's scripts for them):
// 2.5 ms for a program or configuration word with command 8 or 24, 5.5 ms
// for a data cell, 10 ms for each bulk erase. Bits 9-12 of the
// configuration word read as 1.
constexpr CycleTimes kTimes{2500, 5500, 2500, 10000};
constexpr ChipCapabilities capabilities(uint16_t deviceId) {
    return ChipCapabilities{deviceId, kDeviceIdMask, 0x2000, 0x0100, "RB4/PGM", 0x1E00, kTimes};
}

// Microchip's scripts for these chips: a program word with Load Data (2) and
// Begin Erase/Programming (8), 2.5 ms ("MR_ProgMemWr1Int.1"), an ID word or
// the configuration word 3 ms ("MR_UsrIDWrInt.1", "MR_CfgWr1Int.2"), a cell
// with 3 and 8, 5.5 ms ("MR_EEWr1Int.1"); the chip erase is Load
// Configuration, Bulk Erase Program Memory (9) and Bulk Erase Data Memory
// (11), 10 ms each ("MR_ChpEraseEE10msI", DS41196). The waits here are whole
// milliseconds at or above those. VPP goes on before VDD (DS41196's entry
// for a chip whose program may have turned MCLR off and run the internal
// oscillator; Microchip's "HVProgEntryVpp1st" for this family).
constexpr ChipAlgorithm kAlgorithm{
    EraseSequence::BulkErases, ConfigStage::IdsAndConfigWord, EntryOrder::VppFirst, 3, 6, 3, 10};
// write --fast: every word or cell at the longest of the two, the erase 10 ms.
constexpr ProgrammingCycle kCycle{6, 10, true};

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
              capabilities(0x1040),
              kAlgorithm,
              kCycle};
    out[1] = {"PIC 16F628A",
              0,
              2048,
              128,
              1,
              "16F628A",
              packedLayout(2048, 128),
              kConfig,
              capabilities(0x1060),
              kAlgorithm,
              kCycle};
    out[2] = {"PIC 16F648A",
              0,
              4096,
              256,
              1,
              "16F648A",
              packedLayout(4096, 256),
              kConfig,
              capabilities(0x1100),
              kAlgorithm,
              kCycle};
}

}  // namespace burnet
