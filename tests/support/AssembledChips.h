// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program gpasm assembles for each chip of the device list: a loop at 0x10
// whose literal the caller picks, a word at the chip's last address, ID
// words, the configuration word (no protection) and every EEPROM cell.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "chip/DeviceTable.h"

namespace burnet::test {

struct AssembledChip {
    const char* name;  // --device and sim:FILE,CHIP
    const char* processor;
    int device;
    const char* config;   // the __config line's operand
    uint16_t configWord;  // what gpasm makes of it
};

// The first chips: XT, no watchdog, power-up timer on, no protection.
constexpr char kF8xConfig[] = "_XT_OSC & _WDT_OFF & _PWRTE_ON & _CP_OFF";
// The 16F62xA: internal oscillator, MCLR off, brown-out reset on, LVP off.
constexpr char kF62xAConfig[] =
    "_INTOSC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_ON & _LVP_OFF & "
    "_CPD_OFF & _CP_OFF";
inline constexpr uint16_t kPic16F62xAConfigWord = 0x3F50;

inline constexpr AssembledChip kAssembledChips[] = {
    {"16C84", "p16c84", 0, kF8xConfig, 0x3FF9},
    {"16F84", "p16f84", 1, kF8xConfig, 0x3FF1},
    {"16F83", "p16f83", 2, kF8xConfig, 0x3FF1},
    {"16F84A", "p16f84a", 3, kF8xConfig, 0x3FF1},
    {"16F627A", "p16f627a", 4, kF62xAConfig, kPic16F62xAConfigWord},
    {"16F628A", "p16f628a", 5, kF62xAConfig, kPic16F62xAConfigWord},
    {"16F648A", "p16f648a", 6, kF62xAConfig, kPic16F62xAConfigWord},
};
// The PIC16F627A, 16F628A and 16F648A among them.
inline constexpr const AssembledChip* kPic16F62xAChips = kAssembledChips + 4;
using Pic16F62xAChip = AssembledChip;
// The words the program names: goto, the loop's six, the last word.
inline constexpr uint32_t kAssembledProgramWords = 8;

inline uint8_t assembledCell(uint32_t c) {
    return static_cast<uint8_t>((c * 7 + 3) & 0xFF);
}

inline std::string assembledSource(const AssembledChip& chip, int literal) {
    const DeviceEntry& row = builtInDevices()[static_cast<size_t>(chip.device)];
    char last[16];
    std::snprintf(last, sizeof last, "0x%X", row.codeWords - 1);
    // gpasm reads numbers as hex unless told: every number is written 0x..
    auto hex = [](unsigned value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return std::string(text);
    };
    std::string cells;
    for (uint32_t c = 0; c < row.dataBytes; ++c) {
        cells += (c % 16 == 0 ? "\n    de " : ", ") + hex(assembledCell(c));
    }
    return std::string("    include <") + chip.processor + ".inc>\n" + "    __config " +
           chip.config +
           "\n"
           "    __idlocs 0x1234\n"
           "    org 0\n    goto start\n    org 0x10\nstart:\n"
           "    bsf STATUS, RP0\n    clrf TRISB\n    bcf STATUS, RP0\n"
           "loop:\n    movlw " +
           hex(static_cast<unsigned>(literal)) +
           "\n    movwf PORTB\n    goto loop\n"
           "    org " +
           last + "\n    retlw 0x42\n    org 0x2100" + cells + "\n    end\n";
}

// Assembles the program into hexPath (its source beside it); false when gpasm fails.
inline bool assembleFor(const AssembledChip& chip, int literal, const std::string& hexPath) {
    const std::string source = hexPath + ".asm";
    std::FILE* file = std::fopen(source.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const std::string text = assembledSource(chip, literal);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        return false;
    }
    const std::string command = "gpasm -q -p " + std::string(chip.processor) + " -a inhx8m -o '" +
                                hexPath + "' '" + source + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace burnet::test
