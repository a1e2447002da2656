// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chips of the row family and a program gpasm assembles for each: code
// at 0x10 that leaves its literal in register 0x20, a word at the last
// program address, the ID words, the configuration word (no protection, LVP
// off; both words on the chips with two) and every EEPROM cell.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "chip/DeviceTable.h"

namespace burnet::test {

struct RowChip {
    const char* name;  // --device and sim:FILE,CHIP
    const char* processor;
    const char* config;   // the __config line's operand
    uint16_t configWord;  // what gpasm makes of it
    uint32_t rowWords;
    const char* config2 = nullptr;  // the second word's operand, on the chips with two
    uint16_t configWord2 = 0;
    // A chip of a user's chip file (kTestVoltageChipFile): the shipped chip
    // it is like, whose layout it has.
    const char* like = nullptr;
};

constexpr char kF87xAConfig[] =
    "_HS_OSC & _WDT_OFF & _PWRTE_ON & _BODEN_ON & _LVP_OFF & _CPD_OFF & _WRT_OFF & _DEBUG_OFF & "
    "_CP_OFF";
constexpr char kF8xConfig2[] = "_FCMEN_OFF & _IESO_OFF";
constexpr char kF8xConfig[] =
    "_INTRC_IO & _WDT_OFF & _PWRTE_ON & _MCLR_ON & _BODEN_ON & _LVP_OFF & _CPD_OFF & "
    "_WRT_PROTECT_OFF & _DEBUG_OFF & _CCP1_RB0 & _CP_OFF";
constexpr char kF81xConfig[] =
    "_INTRC_IO & _WDT_OFF & _PWRTE_ON & _MCLR_ON & _BODEN_ON & _LVP_OFF & _CPD_OFF & "
    "_WRT_ENABLE_OFF & _DEBUG_OFF & _CCP1_RB2 & _CP_OFF";

inline constexpr RowChip kRowChips[] = {
    {"16F818", "p16f818", kF81xConfig, 0x3F70, 4},
    {"16F819", "p16f819", kF81xConfig, 0x3F70, 4},
    {"16F87", "p16f87", kF8xConfig, 0x3F70, 4, kF8xConfig2, 0x3FFC},
    {"16F88", "p16f88", kF8xConfig, 0x3F70, 4, kF8xConfig2, 0x3FFC},
    {"16F873A", "p16f873a", kF87xAConfig, 0x3F72, 8},
    {"16F874A", "p16f874a", kF87xAConfig, 0x3F72, 8},
    {"16F876A", "p16f876a", kF87xAConfig, 0x3F72, 8},
    {"16F877A", "p16f877a", kF87xAConfig, 0x3F72, 8},
};

inline const DeviceEntry& rowChipRow(const RowChip& chip) {
    const char* name = chip.like != nullptr ? chip.like : chip.name;
    return builtInDevices()[static_cast<size_t>(deviceIndexByShortName(name))];
}

// The 16F88x take VPP 10-12 V, which the emulated printer-port adapter does
// not make (it makes 13 V, and refuses them): a user's chip file gives
// copies of two of them at 13 V, with a VIHH that holds it (the emulated chip
// and the adapter keep a chip to its own).
constexpr char kF88xConfig[] =
    "_FOSC_INTRC_NOCLKOUT & _WDTE_OFF & _PWRTE_ON & _MCLRE_ON & _CP_OFF & _CPD_OFF & _BOREN_ON & "
    "_IESO_OFF & _FCMEN_OFF & _LVP_OFF & _DEBUG_OFF";
constexpr char kF88xConfig2[] = "_BOR4V_BOR40V & _WRT_OFF";
inline constexpr RowChip kTestVoltageChips[] = {
    {"16F882-T", "p16f882", kF88xConfig, 0x23E4, 4, kF88xConfig2, 0x3FFF, "16F882"},
    {"16F887-T", "p16f887", kF88xConfig, 0x23E4, 8, kF88xConfig2, 0x3FFF, "16F887"},
};
constexpr char kTestVoltageChipFile[] =
    "[[chip]]\nname = \"PIC16F882-T\"\nlike = \"PIC16F882\"\n"
    "vpp_level = { mv = 13000, source = \"the emulated adapter's 13 V, for a test\" }\n"
    "vpp = { min_mv = 12000, max_mv = 14000, source = \"a test's copy, taken at 13 V\" }\n"
    "[[chip]]\nname = \"PIC16F887-T\"\nlike = \"PIC16F887\"\n"
    "vpp_level = { mv = 13000, source = \"the emulated adapter's 13 V, for a test\" }\n"
    "vpp = { min_mv = 12000, max_mv = 14000, source = \"a test's copy, taken at 13 V\" }\n";

// The program of a shipped chip of the family by its name; the 16F88x's as
// the emulated adapter's tests make them, under the shipped chip's name.
inline std::optional<RowChip> shippedRowChip(const std::string& name) {
    for (const RowChip& chip : kRowChips) {
        if (name == chip.name) {
            return chip;
        }
    }
    for (RowChip chip : kTestVoltageChips) {
        if (name == chip.like) {
            chip.name = chip.like;
            chip.like = nullptr;
            return chip;
        }
    }
    return std::nullopt;
}

inline uint8_t rowChipCell(uint32_t c) {
    return static_cast<uint8_t>((c * 13 + 5) & 0xFF);
}

inline std::string rowChipSource(const RowChip& chip, int literal) {
    const DeviceEntry& row = rowChipRow(chip);
    auto hex = [](unsigned value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return std::string(text);
    };
    std::string cells;
    for (uint32_t c = 0; c < row.dataBytes; ++c) {
        cells += (c % 16 == 0 ? "\n    de " : ", ") + hex(rowChipCell(c));
    }
    const std::string config = chip.config2 == nullptr
                                   ? std::string("    __config ") + chip.config + "\n"
                                   : std::string("    __config _CONFIG1, ") + chip.config +
                                         "\n    __config _CONFIG2, " + chip.config2 + "\n";
    return std::string("    include <") + chip.processor + ".inc>\n" + config +
           "    __idlocs 0x1234\n"
           "    org 0\n    goto start\n    org 0x10\nstart:\n"
           "    movlw " +
           hex(static_cast<unsigned>(literal)) +
           "\n    movwf 0x20\n    goto start\n"
           "    org " +
           hex(row.codeWords - 1) + "\n    retlw 0x42\n    org 0x2100" + cells + "\n    end\n";
}

// Assembles the program into hexPath (its source beside it); false when gpasm fails.
inline bool assembleRowChip(const RowChip& chip, int literal, const std::string& hexPath) {
    const std::string source = hexPath + ".asm";
    std::FILE* file = std::fopen(source.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const std::string text = rowChipSource(chip, literal);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        return false;
    }
    const std::string command = "gpasm -q -p " + std::string(chip.processor) + " -a inhx8m -o '" +
                                hexPath + "' '" + source + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace burnet::test
