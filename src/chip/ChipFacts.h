// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each chip needs when it is programmed, one row per chip, every figure
// with where it comes from. The chip operations, the fast Write, the emulated
// chip and the serial programmer's firmware all take their waits from here.
//
// The sources: Microchip's PIC16F8X EEPROM memory programming document
// (DS30262; DS30189 for the 16C84), the PIC16F84A data sheet (DS35007), and
// the scripts Microchip's own programmer runs on each chip (named by their
// script names). Where they differ the longer documented figure is the one
// kept; the scripts' own margins (27.3 ms where a script's comment says
// 20 ms) are not.
//
// Plain values and C++14 only: the firmware (avr-g++, no standard library)
// includes this header as it is.

#include <stdint.h>

namespace burnet {

// A wait in milliseconds and where the figure comes from. 0 ms: the chip has
// no such cycle.
struct SourcedMs {
    uint16_t ms;
    const char* source;
};

// A voltage range in millivolts and where it comes from.
struct SourcedRange {
    uint16_t minMv;
    uint16_t maxMv;
    const char* source;
};

// One step of an erase: a programming command, the data word it takes
// (kNoData when it takes none) and whether the erase wait follows it.
struct EraseStep {
    uint8_t command;
    uint16_t data;
    bool waitAfter;
};

constexpr uint16_t kNoData = 0xFFFF;

// A run of steps, from the address counter where the sequence says.
struct EraseSequence {
    const EraseStep* steps;
    uint8_t count;
    const char* source;
};

struct ChipFacts {
    const char* chip;  // "PIC16F84A"
    SourcedMs
        wordCycle;  // after Begin Erase/Programming (8) on a program, ID or configuration word
    SourcedMs cellCycle;    // after Begin Erase/Programming (8) on a data cell
    SourcedMs programOnly;  // after Begin Programming Only (24); 0: the chip has no command 24
    SourcedMs eraseCycle;   // after each Begin Programming of an erase sequence, and after its
                            // closing 1, 7
    // Load Configuration, 7 x Increment Address to 0x2007, 1, 7, 8, wait, 1,
    // 7, wait: clears program memory and the configuration word even on a
    // protected chip, and the data memory only on a protected one; then Load
    // Data for Data Memory 0x3FFF, 1, 7, 8, wait, 1, 7, wait for the data
    // memory of an unprotected chip.
    EraseSequence chipErase;
    // From counter value 0: Load Data for Program Memory 0x3FFF, Bulk Erase
    // Program Memory (9), 8, wait. Not on a code-protected chip.
    EraseSequence programErase;
    // Load Data for Data Memory 0x3FFF, Bulk Erase Data Memory (11), 8, wait.
    // Not on a code-protected 16F84A.
    EraseSequence dataErase;
    bool dataEraseBlockedWhenProtected;
    const char* dataEraseSource;
    uint16_t deviceId;      // at 0x2006, bits 5-13; 0: the chip has none
    uint16_t deviceIdMask;  // the bits of 0x2006 that name the chip; the rest is the revision
    const char* deviceIdSource;
    SourcedRange vpp;        // MCLR in programming mode
    SourcedRange vdd;        // supply while programming
    uint16_t vddEraseMinMv;  // the least supply a bulk or chip erase needs
    const char* vddEraseSource;
};

namespace chipfacts {

// The programming commands the erase sequences use.
constexpr uint8_t kLoadConfiguration = 0;
constexpr uint8_t kEraseSetup1 = 1;
constexpr uint8_t kLoadProgram = 2;
constexpr uint8_t kLoadData = 3;
constexpr uint8_t kIncrement = 6;
constexpr uint8_t kEraseSetup2 = 7;
constexpr uint8_t kBeginProgramming = 8;
constexpr uint8_t kBulkEraseProgram = 9;
constexpr uint8_t kBulkEraseData = 11;
constexpr uint8_t kBeginProgrammingOnly = 24;

constexpr EraseStep kChipEraseSteps[] = {
    {kLoadConfiguration, 0x3FFF, false},
    {kIncrement, kNoData, false},
    {kIncrement, kNoData, false},
    {kIncrement, kNoData, false},
    {kIncrement, kNoData, false},
    {kIncrement, kNoData, false},
    {kIncrement, kNoData, false},
    {kIncrement, kNoData, false},
    {kEraseSetup1, kNoData, false},
    {kEraseSetup2, kNoData, false},
    {kBeginProgramming, kNoData, true},
    {kEraseSetup1, kNoData, false},
    {kEraseSetup2, kNoData, true},
    // An unprotected chip keeps its data memory through the erase above.
    {kLoadData, 0x3FFF, false},
    {kEraseSetup1, kNoData, false},
    {kEraseSetup2, kNoData, false},
    {kBeginProgramming, kNoData, true},
    {kEraseSetup1, kNoData, false},
    {kEraseSetup2, kNoData, true},
};
constexpr uint8_t kChipEraseStepCount = sizeof kChipEraseSteps / sizeof kChipEraseSteps[0];
// Where the data-memory part of the chip erase starts.
constexpr uint8_t kChipEraseDataStep = 13;

constexpr EraseStep kProgramEraseSteps[] = {
    {kLoadProgram, 0x3FFF, false},
    {kBulkEraseProgram, kNoData, false},
    {kBeginProgramming, kNoData, true},
};
constexpr EraseStep kDataEraseSteps[] = {
    {kLoadData, 0x3FFF, false},
    {kBulkEraseData, kNoData, false},
    {kBeginProgramming, kNoData, true},
};

constexpr char kChipEraseSource[] =
    "Microchip's script MR_ChpErase87x (\"Wont erase EE if no CP/DP set, so erase EE\"); "
    "DS30262, disabling code protection";
constexpr char kProgramEraseSource[] = "DS30262, Bulk Erase Program Memory (command 9)";
constexpr char kDataEraseSource[] = "DS30262, Bulk Erase Data Memory (command 11)";

constexpr EraseSequence kChipErase{kChipEraseSteps, kChipEraseStepCount, kChipEraseSource};
constexpr EraseSequence kProgramErase{kProgramEraseSteps, 3, kProgramEraseSource};
constexpr EraseSequence kDataErase{kDataEraseSteps, 3, kDataEraseSource};

constexpr SourcedMs kNone{0,
                          "no such cycle on this chip (DS30262 gives command 24 to the "
                          "PIC16F84A only)"};
constexpr SourcedMs kEraseWait{
    10, "DS30262: wait 10 ms to complete the bulk erase; MR_ChpErase87x waits 10.9 ms"};
constexpr SourcedRange kVpp{12000, 14000,
                            "DS30262 and DS30189, VIHH; Microchip's programmer uses 12 V"};
// Program-memory writes need 4.5-5.5 V on these chips (a wider range holds
// only for running them).
constexpr SourcedRange kVdd{4500, 5500,
                            "DS30262E Table 5-1, VDDP supply voltage during programming "
                            "4.5-5.5 V; DS30430C and DS35007B, D132 VPEW 4.5-5.5 V"};
constexpr SourcedRange kC84Vdd{4500, 5500,
                               "DS30445D, D132 VPEW 4.5-5.5 V for program-memory writes"};
constexpr uint16_t kVddEraseMv = 4500;
constexpr char kVddEraseSource[] =
    "DS30262E section 2.3.1.10: \"All BULK ERASE operations must take place at 4.5 to 5.5 VDD "
    "range\"";
constexpr char kNoDeviceIdSource[] =
    "DS30262: no device ID on the 16F83/16F84; DS30189: none on the 16C84; Microchip's "
    "device file, family Midrange/NoDeviceId";

// The three original chips: one erase/write cycle of 20 ms, for words and
// cells alike.
constexpr SourcedMs kC84Word{20,
                             "DS30189; Microchip's script MR_ProgMemWr1Int.2 16C84 (\"int "
                             "timed 20ms\", waits 27.3 ms)"};
constexpr SourcedMs kC84Cell{20,
                             "DS30189; Microchip's script MR_EEWr1Int.1 16C84 (\"int timed "
                             "20ms\", waits 27.3 ms)"};
constexpr SourcedMs kF8xWord{20,
                             "DS30262; Microchip's script MR_ProgMemWr1Int.2 16C84, used on "
                             "the 16F83/16F84 (\"int timed 20ms\", waits 27.3 ms)"};
constexpr SourcedMs kF8xCell{20,
                             "DS30262; Microchip's script MR_EEWr1Int.1 16C84, used on the "
                             "16F83/16F84 (\"int timed 20ms\", waits 27.3 ms)"};

// The 16F84A: the data sheet's longest erase/write cycle for command 8, the
// script's 4 ms for Begin Programming Only.
constexpr SourcedMs kF84aWord{8,
                              "DS35007, erase/write cycle time of program memory (TPEW max "
                              "8 ms); Microchip's scripts use command 24 instead"};
constexpr SourcedMs kF84aCell{8,
                              "DS35007, data EEPROM erase/write cycle time (TDEW max 8 ms); "
                              "Microchip's script MR_EEWr1Int.1 waits 5.5 ms"};
constexpr SourcedMs kF84aProgramOnly{4,
                                     "Microchip's scripts MR_ProgMemWr1Int.2, MR_UsrIDWrInt.3 "
                                     "and MR_CfgWr1Int.2_1 (\"int timed 4ms\", 4.00 ms)"};

constexpr char kF84aDataEraseSource[] =
    "DS30262: \"If the device is code-protected (PIC16F84A), the BULK ERASE command will not "
    "work\"";
constexpr char kF8xDataEraseSource[] = "DS30262, Bulk Erase Data Memory (command 11)";
constexpr char kF84aDeviceIdSource[] =
    "Microchip's device file, PIC16F84A device_id 0x0560 and family devid_mask 0x3FE0";

}  // namespace chipfacts

// In the order of the device list: 16C84, 16F84, 16F83, 16F84A.
constexpr ChipFacts kC84Facts{"PIC16C84",
                              chipfacts::kC84Word,
                              chipfacts::kC84Cell,
                              chipfacts::kNone,
                              chipfacts::kEraseWait,
                              chipfacts::kChipErase,
                              chipfacts::kProgramErase,
                              chipfacts::kDataErase,
                              false,
                              chipfacts::kF8xDataEraseSource,
                              0,
                              0x3FE0,
                              chipfacts::kNoDeviceIdSource,
                              chipfacts::kVpp,
                              chipfacts::kC84Vdd,
                              chipfacts::kVddEraseMv,
                              chipfacts::kVddEraseSource};
constexpr ChipFacts kF84Facts{"PIC16F84",
                              chipfacts::kF8xWord,
                              chipfacts::kF8xCell,
                              chipfacts::kNone,
                              chipfacts::kEraseWait,
                              chipfacts::kChipErase,
                              chipfacts::kProgramErase,
                              chipfacts::kDataErase,
                              false,
                              chipfacts::kF8xDataEraseSource,
                              0,
                              0x3FE0,
                              chipfacts::kNoDeviceIdSource,
                              chipfacts::kVpp,
                              chipfacts::kVdd,
                              chipfacts::kVddEraseMv,
                              chipfacts::kVddEraseSource};
constexpr ChipFacts kF83Facts{"PIC16F83",
                              chipfacts::kF8xWord,
                              chipfacts::kF8xCell,
                              chipfacts::kNone,
                              chipfacts::kEraseWait,
                              chipfacts::kChipErase,
                              chipfacts::kProgramErase,
                              chipfacts::kDataErase,
                              false,
                              chipfacts::kF8xDataEraseSource,
                              0,
                              0x3FE0,
                              chipfacts::kNoDeviceIdSource,
                              chipfacts::kVpp,
                              chipfacts::kVdd,
                              chipfacts::kVddEraseMv,
                              chipfacts::kVddEraseSource};
constexpr ChipFacts kF84aFacts{"PIC16F84A",
                               chipfacts::kF84aWord,
                               chipfacts::kF84aCell,
                               chipfacts::kF84aProgramOnly,
                               chipfacts::kEraseWait,
                               chipfacts::kChipErase,
                               chipfacts::kProgramErase,
                               chipfacts::kDataErase,
                               true,
                               chipfacts::kF84aDataEraseSource,
                               0x0560,
                               0x3FE0,
                               chipfacts::kF84aDeviceIdSource,
                               chipfacts::kVpp,
                               chipfacts::kVdd,
                               chipfacts::kVddEraseMv,
                               chipfacts::kVddEraseSource};

// The longest command-8 wait of any chip: what a programmer that does not
// know the chip must allow.
constexpr uint16_t kLongestWordCycleMs = 20;

}  // namespace burnet
