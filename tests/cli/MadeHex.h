// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HEX files made in the test, record by record, for the command-line tests
// that need whole programs of known contents.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace burnet::cli::test {

// One HEX record: count, address, type, data, checksum.
inline std::string hexRecord(uint32_t address, const std::vector<uint8_t>& data, uint8_t type = 0) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string line = ":";
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
        sum += b;
    }
    std::snprintf(digits, sizeof digits, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + digits + "\n";
}

// A whole 16F84 program: every program word, the configuration word (code
// protection off) and every EEPROM cell, all of them depending on seed.
inline std::string wholeProgram(uint16_t seed, uint16_t config) {
    std::string text;
    for (uint32_t w = 0; w < 1024; w += 8) {
        std::vector<uint8_t> data;
        for (uint32_t k = w; k < w + 8; ++k) {
            const uint16_t word = static_cast<uint16_t>((k * 7 + seed) & 0x3FFF);
            data.push_back(static_cast<uint8_t>(word & 0xFF));
            data.push_back(static_cast<uint8_t>(word >> 8));
        }
        text += hexRecord(2 * w, data);
    }
    text +=
        hexRecord(0x400E, {static_cast<uint8_t>(config & 0xFF), static_cast<uint8_t>(config >> 8)});
    for (uint32_t c = 0; c < 64; c += 8) {
        std::vector<uint8_t> data;
        for (uint32_t k = c; k < c + 8; ++k) {
            data.push_back(static_cast<uint8_t>(seed + k));
            data.push_back(0);
        }
        text += hexRecord(0x4200 + 2 * c, data);
    }
    return text + ":00000001FF\n";
}

}  // namespace burnet::cli::test
