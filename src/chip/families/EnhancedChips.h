// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The enhanced mid-range chips (PIC12F1822/1840, 16F1823/1825,
// 16F1826/1827/1847) as their family's algorithm needs them: the sizes, the
// device ID, the row latches, the two configuration words, the calibration
// words and the waits, every figure with the document it comes from, as the
// chip files give them (resources/chips/rows_enhanced.toml, the family
// "Enhanced"). The host's family code (EnhancedMidrange.h) and the emulated
// chip (sim/families/EnhancedChip.h) both read these.

#include <cstdint>
#include <span>
#include <string>

#include "chip/ChipFacts.h"

namespace burnet {

// The configuration space of the family (DS41390C, Figures 3-1 to 3-3).
inline constexpr uint32_t kEnhancedConfigBase = 0x8000;
inline constexpr uint32_t kEnhancedIdWords = 4;  // 0x8000-0x8003
inline constexpr uint32_t kEnhancedDeviceIdAddress = 0x8006;
inline constexpr uint32_t kEnhancedConfig1Address = 0x8007;
inline constexpr uint32_t kEnhancedConfig2Address = 0x8008;
inline constexpr uint32_t kEnhancedCalibration1Address = 0x8009;
inline constexpr uint32_t kEnhancedCalibration2Address = 0x800A;
inline constexpr uint32_t kEnhancedCalibrationWords = 2;
inline constexpr uint16_t kEnhancedRevisionMask = 0x001F;  // REV<4:0>, Register 3-1
// Configuration Word 1's CP (bit 7) and CPD (bit 8), clear when on
// (Register 3-2); Configuration Word 2's LVP (bit 13, Register 3-3).
inline constexpr uint16_t kEnhancedCpBit = 0x0080;
inline constexpr uint16_t kEnhancedCpdBit = 0x0100;
inline constexpr uint16_t kEnhancedLvpBit = 0x2000;

// A figure and the text it comes from.
struct SourcedWord {
    uint32_t value;
    const char* source;
};

// A wait in microseconds and the text it comes from.
struct SourcedUs {
    uint32_t us;
    const char* source;
};

struct EnhancedChip {
    const char* name;  // "PIC16F1847"
    SourcedWord programWords;
    SourcedWord dataCells;
    SourcedWord deviceId;  // DEV<8:0> in bits 13-5, the revision bits clear
    // Row Erase takes rowWords; a Begin Programming writes the loaded ones of
    // latchWords latches, aligned on the counter's low bits (Table 4-2).
    SourcedWord rowWords;
    SourcedWord latchWords;
    // Whether a document gives the row size: without one, a Row Erase could
    // take words beside the row, so write --fast erases the whole chip where
    // a row must be erased.
    bool rowSizeDocumented;
    // The configuration words' implemented bits (Table 7-1).
    SourcedWord config1Mask;
    SourcedWord config2Mask;
    SourcedWord fields;  // where the two words' fields are given
    // Internally timed programming of a program word row, of a configuration
    // word, of a data cell; Bulk Erase; Row Erase (Table 8-1, maxima).
    SourcedUs programCycle;
    SourcedUs configCycle;
    SourcedUs cellCycle;
    SourcedUs bulkErase;
    SourcedUs rowErase;
    SourcedRange vdd;      // read, write, row erase
    SourcedRange vddBulk;  // bulk erase
    SourcedRange vihh;     // MCLR in high-voltage entry
    const char* errata;    // what a bulk erase in low-voltage mode needs; nullptr: nothing said
    // What the emulated chip holds from the factory: the two calibration
    // words and the silicon revision.
    uint16_t emulatedCalibration1;
    uint16_t emulatedCalibration2;
    uint8_t emulatedRevision;
};

// The chips of the family in the loaded chip files, in device-list order.
std::span<const EnhancedChip> enhancedChips();

// The chip of that name ("PIC16F1847", "16F1847", "pic16f1847"); nullptr
// for none.
const EnhancedChip* findEnhancedChip(const std::string& name);

// The chip's short name: "16F1847".
std::string enhancedShortName(const EnhancedChip& chip);

}  // namespace burnet
