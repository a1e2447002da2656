// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chips served, in the order of the device list: one row per chip, with
// its profile.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chip/ChipFacts.h"
#include "chip/ChipProfile.h"
#include "chip/families/RowFacts.h"

namespace burnet {

struct ChipFamily;
struct EnhancedChip;

// One row per chip: the device list's name and sizes, then the chip's
// profile (chip/ChipProfile.h). The rows are read from the chip files
// (chip/chipfile), in the order of the device list.
struct DeviceEntry {
    char name[20];
    uint32_t start;
    uint32_t codeWords;
    uint32_t dataBytes;
    uint32_t flash;
    const char* shortName;  // "16F84": --device, sim:FILE,CHIP, the emulated chip's file
    ImageLayout layout;
    RowFacts rows;            // the row family's write latches and cycles
    ConfigWordFields config;  // the first configuration word's fields (configWords[0])
    ChipCapabilities caps;
    ChipAlgorithm algorithm;
    ProgrammingCycle cycle;    // write --fast's pace, from the chip's facts
    const ChipFacts* facts;    // waits, erase sequences, device ID and voltages, with their sources
    const ChipFamily* family;  // the algorithm the chip is programmed with
    std::span<const char* const> aliases;  // other names --device takes for it
    ChipCalibration calibration;           // what must outlive an erase
    // Every configuration word of the chip in address order, one or two;
    // the first is the one config and caps.configImplemented describe.
    std::span<const ChipConfigWord> configWords;
    // The enhanced mid-range family's own figures (its row latches, its
    // cycles in microseconds); nullptr for a chip of another family.
    const EnhancedChip* enhanced;
};

inline constexpr uint32_t kConfigWordAddress = 0x2007;

// The chip's configuration word at address; nullptr when it has none there.
const ChipConfigWord* configWordAt(const DeviceEntry& row, uint32_t address);
// The address of the chip's first configuration word (0x2007, 0x8007).
uint32_t firstConfigWordAddress(const DeviceEntry& row);
inline constexpr uint16_t kDeviceIdMask = 0x3FE0;  // bits 0-4 are the silicon revision

using DeviceTable = std::vector<DeviceEntry>;

// How many chips the loaded chip files give, and the highest device index
// (kHighestDeviceIndex reads as an int wherever one is wanted).
int deviceCount();
struct HighestDeviceIndex {
    operator int() const { return deviceCount() - 1; }
};
inline constexpr HighestDeviceIndex kHighestDeviceIndex{};

// A copy of the rows: the shipped "PIC 16C84", "PIC 16F84", "PIC 16F83",
// "PIC 16F84A", "PIC 16F627A", "PIC 16F628A", "PIC 16F648A", then the
// user's own chips.
DeviceTable makeDeviceTable();

// The rows of the chip files, read once (the table every State starts
// with).
const DeviceTable& builtInDevices();

// The row for a device-list selection; an index outside the table (no
// selection) gives row 0.
const DeviceEntry& deviceRow(const DeviceTable& table, int index);

// The configuration word of a device index. An index outside the table (no
// selection) follows the flash parts' rules: only the 16C84's row has the
// other polarity.
const ConfigWordFields& configWordFields(int index);

// The image layout of a device index; the classic layout outside the table.
const ImageLayout& imageLayout(int index);

// Whether a configuration word keeps the chip's memories from the
// programmer: the lowest of the row's protection bits clear. Where no bit of
// its own protects the data memory, code protection does (DS30262, section
// 4.0).
bool codeMemoryProtected(const DeviceEntry& row, uint16_t configWord);
bool dataMemoryProtected(const DeviceEntry& row, uint16_t configWord);

// The row whose short name or alias is text ("16f628a" in any case); -1 for
// none.
int deviceIndexByShortName(const char* text);

// The short names in device-list order, joined as "16C84, 16F84, ... or
// 16F648A" (for usage texts), or with one separator ("16C84|16F84|...").
const char* deviceShortNameList();
std::string deviceShortNames(const char* separator);

}  // namespace burnet
