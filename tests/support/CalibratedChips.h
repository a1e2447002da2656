// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program gpasm assembles for each chip with a factory calibration: a
// loop at 0x10, a word at the last address below the OSCCAL word (the last
// address on a chip without one), ID words, __config and every EEPROM
// cell; and what the emulated chips hold from the factory.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chip/DeviceTable.h"

namespace burnet::test {

struct CalibratedChip {
    const char* name;  // --device and sim:FILE,CHIP
    const char* processor;
    int32_t osccal;       // the emulated chip's factory OSCCAL; -1: none
    int32_t bg;           // its BG bits; -1: none
    int32_t word;         // its calibration word at 0x2008; -1: none
    uint16_t configWord;  // what gpasm makes of the __config line
    bool inGpsim;         // gpsim 0.31 has a model of it
};

// Internal oscillator, no watchdog, power-up timer, MCLR off, brown-out on,
// no protection; on the DS41204 chips also no switch-over, no clock monitor.
constexpr char kDs41191Config[] =
    "_INTRC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_ON & _CP_OFF & _CPD_OFF";
constexpr char kDs41204Config[] =
    "_INTRC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_OFF & _BOREN_ON & _CP_OFF & _CPD_OFF & "
    "_IESO_OFF & _FCMEN_OFF";

inline constexpr CalibratedChip kCalibratedChips[] = {
    {"12F629", "p12f629", 0x3480, 0x2000, -1, 0x3FC4, true},
    {"12F675", "p12f675", 0x3468, 0x1000, -1, 0x3FC4, true},
    {"16F630", "p16f630", 0x3490, 0x3000, -1, 0x3FC4, true},
    {"16F676", "p16f676", 0x3474, 0x2000, -1, 0x3FC4, true},
    {"12F683", "p12f683", -1, -1, 0x0A5B, 0x33C4, true},
    {"16F684", "p16f684", -1, -1, 0x1E1A, 0x33C4, true},
    {"16F688", "p16f688", -1, -1, 0x03D9, 0x33C4, false},
    {"16F690", "p16f690", -1, -1, 0x1F3C, 0x33C4, true},
};

inline const DeviceEntry& calibratedRow(const CalibratedChip& chip) {
    return builtInDevices()[static_cast<size_t>(deviceIndexByShortName(chip.name))];
}

// The last word the program names: below OSCCAL where the chip has one.
inline uint32_t lastProgramWord(const CalibratedChip& chip) {
    return calibratedRow(chip).codeWords - (chip.osccal >= 0 ? 2 : 1);
}

inline uint8_t calibratedCell(uint32_t c) {
    return static_cast<uint8_t>((c * 5 + 1) & 0xFF);
}

// extra: more lines before "end" (an org and a word, say).
inline std::string calibratedSource(const CalibratedChip& chip, int literal,
                                    const std::string& extra = "") {
    const DeviceEntry& row = calibratedRow(chip);
    auto hex = [](unsigned value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return std::string(text);
    };
    std::string cells;
    for (uint32_t c = 0; c < row.dataBytes; ++c) {
        cells += (c % 16 == 0 ? "\n    de " : ", ") + hex(calibratedCell(c));
    }
    const bool ds41191 = chip.osccal >= 0;
    return std::string("    include <") + chip.processor + ".inc>\n    __config " +
           (ds41191 ? kDs41191Config : kDs41204Config) +
           "\n    __idlocs 0x1234\n"
           "    org 0\n    goto start\n    org 0x10\nstart:\n"
           "    movlw " +
           hex(static_cast<unsigned>(literal)) +
           "\n    movwf 0x20\n    goto start\n"
           "    org " +
           hex(lastProgramWord(chip)) + "\n    retlw 0x42\n" + extra + "    org 0x2100" + cells +
           "\n    end\n";
}

// Assembles the program into hexPath (its source beside it); false when gpasm fails.
inline bool assembleCalibrated(const CalibratedChip& chip, int literal, const std::string& hexPath,
                               const std::string& extra = "") {
    const std::string source = hexPath + ".asm";
    std::FILE* file = std::fopen(source.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const std::string text = calibratedSource(chip, literal, extra);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        return false;
    }
    const std::string command = "gpasm -q -p " + std::string(chip.processor) + " -a inhx8m -o '" +
                                hexPath + "' '" + source + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace burnet::test
