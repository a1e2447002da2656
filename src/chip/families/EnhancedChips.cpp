// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/families/EnhancedChips.h"

#include <cctype>

namespace burnet {

namespace {

// The 12F1840's and 16F1847's programming specification is not among the
// documents here: their sizes and fields come from gputils, their device IDs
// from no document found, and every other figure is the most cautious one
// DS41390C gives its family (the fewest latches, the longest waits, the
// narrowest voltages).
// No errata for a bulk erase in low-voltage mode is given in DS41390C,
// DS41413A or DS41391D (the data sheets only point to errata sheets, which
// are not here): the errata field stays empty, and the bulk erase asks the
// VDD of 2.7 V that Table 8-1 gives it, which the board's 5 V meets.
constexpr const char* kNotFound =
    "no programming specification found for this chip; the most cautious figure of its "
    "family in DS41390C";

constexpr SourcedUs kProgramCycle{2500, "DS41390C Table 8-1: TPINT 2.5 ms max, program memory"};
constexpr SourcedUs kConfigCycle{5000, "DS41390C Table 8-1: TPINT 5 ms max, configuration words"};
constexpr SourcedUs kCellCycle{5000, "DS41390C Table 8-1: TPINT 5 ms max, EEPROM"};
constexpr SourcedUs kBulkErase{5000, "DS41390C Table 8-1: TERAB 5 ms max"};
constexpr SourcedUs kRowErase{2500, "DS41390C Table 8-1: TERAR 2.5 ms max"};
constexpr SourcedRange kVdd{2100, 5500, "DS41390C Table 8-1: VDD 2.1-5.5 V, read/write, row erase"};
constexpr SourcedRange kVddBulk{2700, 5500, "DS41390C Table 8-1: VDD 2.7-5.5 V, bulk erase"};
constexpr SourcedRange kVihh{8000, 9000, "DS41390C Table 8-1: VIHH 8.0-9.0 V"};
constexpr SourcedWord kConfig1Mask{0x3FFF, "DS41390C Table 7-1"};
constexpr SourcedWord kConfig2Mask{0x3713, "DS41390C Table 7-1 (the F parts)"};
constexpr SourcedWord kCells{256, "DS41390C section 7.3: 256 bytes of data memory"};

constexpr EnhancedChip kChips[] = {
    {"PIC12F1822",
     {2048, "DS41390C Figure 3-1: 2 KW"},
     kCells,
     {0x2700, "DS41390C Table 3-1: DEV 10 0111 000"},
     {16, "DS41390C Table 4-2"},
     {16, "DS41390C Table 4-2"},
     true,
     kConfig1Mask,
     kConfig2Mask,
     {0, "DS41390C Registers 3-2 and 3-3"},
     kProgramCycle,
     kConfigCycle,
     kCellCycle,
     kBulkErase,
     kRowErase,
     kVdd,
     kVddBulk,
     kVihh,
     nullptr,
     0x1E2A,
     0x3F55,
     0x01},
    {"PIC12F1840",
     {4096, "gputils 1.4 (gpasm -p p12f1840 takes code up to 0x0FFF): 4 KW"},
     {256, "gputils 1.4 p12f1840.inc: EEPROM 0xF000-0xF0FF in the HEX file's 0x1E000 window"},
     {0x1B80, "no document found here; DEV 0x0DC as Microchip's device files give it"},
     {32, kNotFound},
     {8, kNotFound},
     false,
     kConfig1Mask,
     kConfig2Mask,
     {0, "gputils 1.4 p12f1840.inc: CONFIG1 and CONFIG2 options, as DS41390C Registers 3-2, 3-3"},
     kProgramCycle,
     kConfigCycle,
     kCellCycle,
     kBulkErase,
     kRowErase,
     kVddBulk,
     kVddBulk,
     kVihh,
     nullptr,
     0x1E2B,
     0x3F56,
     0x03},
    {"PIC16F1823",
     {2048, "DS41390C Figure 3-1: 2 KW"},
     kCells,
     {0x2720, "DS41390C Table 3-1: DEV 10 0111 001"},
     {16, "DS41390C Table 4-2"},
     {16, "DS41390C Table 4-2"},
     true,
     kConfig1Mask,
     kConfig2Mask,
     {0, "DS41390C Registers 3-2 and 3-3"},
     kProgramCycle,
     kConfigCycle,
     kCellCycle,
     kBulkErase,
     kRowErase,
     kVdd,
     kVddBulk,
     kVihh,
     nullptr,
     0x1E2C,
     0x3F57,
     0x01},
    {"PIC16F1825",
     {8192, "DS41390C Figure 3-3: 0000h-1FFFh implemented"},
     kCells,
     {0x2760, "DS41390C Table 3-1: DEV 10 0111 011"},
     {32, "DS41390C Table 4-2"},
     {32, "DS41390C Table 4-2"},
     true,
     kConfig1Mask,
     kConfig2Mask,
     {0, "DS41390C Registers 3-2 and 3-3"},
     kProgramCycle,
     kConfigCycle,
     kCellCycle,
     kBulkErase,
     kRowErase,
     kVdd,
     kVddBulk,
     kVihh,
     nullptr,
     0x1E2D,
     0x3F58,
     0x02},
    {"PIC16F1826",
     {2048, "DS41390C Figure 3-1: 2 KW"},
     kCells,
     {0x2780, "DS41390C Table 3-1: DEV 10 0111 100"},
     {32, "DS41390C Table 4-2"},
     {8, "DS41390C Table 4-2"},
     true,
     kConfig1Mask,
     kConfig2Mask,
     {0, "DS41390C Registers 3-2 and 3-3; DS41391D Register 4-2"},
     kProgramCycle,
     kConfigCycle,
     kCellCycle,
     kBulkErase,
     kRowErase,
     kVdd,
     kVddBulk,
     kVihh,
     nullptr,
     0x1E2E,
     0x3F59,
     0x04},
    {"PIC16F1827",
     {4096, "DS41390C Figure 3-2: 4 KW"},
     kCells,
     {0x27A0, "DS41390C Table 3-1: DEV 10 0111 101"},
     {32, "DS41390C Table 4-2"},
     {8, "DS41390C Table 4-2"},
     true,
     kConfig1Mask,
     kConfig2Mask,
     {0, "DS41390C Registers 3-2 and 3-3; DS41391D Register 4-2"},
     kProgramCycle,
     kConfigCycle,
     kCellCycle,
     kBulkErase,
     kRowErase,
     kVdd,
     kVddBulk,
     kVihh,
     nullptr,
     0x1E2F,
     0x3F5A,
     0x04},
    {"PIC16F1847",
     {8192, "gputils 1.4 (gpasm -p p16f1847 takes code up to 0x1FFF): 8 KW"},
     {256, "gputils 1.4 p16f1847.inc: EEPROM 0xF000-0xF0FF in the HEX file's 0x1E000 window"},
     {0x1480, "no document found here; DEV 0x0A4 as Microchip's device files give it"},
     {32, kNotFound},
     {8, kNotFound},
     false,
     kConfig1Mask,
     kConfig2Mask,
     {0, "gputils 1.4 p16f1847.inc: CONFIG1 and CONFIG2 options, as DS41390C Registers 3-2, 3-3"},
     kProgramCycle,
     kConfigCycle,
     kCellCycle,
     kBulkErase,
     kRowErase,
     kVddBulk,
     kVddBulk,
     kVihh,
     nullptr,
     0x1E30,
     0x3F5B,
     0x01},
};

std::string upper(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

std::span<const EnhancedChip> enhancedChips() {
    return kChips;
}

const EnhancedChip* findEnhancedChip(const std::string& name) {
    const std::string wanted = upper(name);
    for (const EnhancedChip& chip : kChips) {
        const std::string full = chip.name;
        if (wanted == full || "PIC" + wanted == full) {
            return &chip;
        }
    }
    return nullptr;
}

std::string enhancedShortName(const EnhancedChip& chip) {
    return std::string(chip.name).substr(3);
}

}  // namespace burnet
