// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Intel HEX records as this program writes them: upper-case digits, CR LF
// after every record. Save writes areas of the image as INHX8M records of 16
// data bytes, each image word low byte first.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "chip/MemoryImage.h"

namespace burnet {

inline constexpr size_t kHexRecordBytes = 16;
inline constexpr size_t kHexRecordLength = 45;  // ":10" AAAA "00" 32 digits, checksum, CR LF
inline constexpr char kHexEndRecord[] = ":00000001FF\r\n";
inline constexpr uint8_t kHexTypeData = 0x00;
inline constexpr uint8_t kHexTypeEnd = 0x01;

// "0"-"9" and "A"-"F" for the low 4 bits of value.
char nibbleToHexDigit(uint8_t value);

// One record: ":", count, address, type, the bytes, checksum, CR LF.
std::string hexRecord(uint16_t address, uint8_t type, const uint8_t* bytes, size_t count);

// Writes length / 16 records (rounded up) covering the image bytes from first
// on, at file byte addresses base, base + 0x10, ... A record that would run
// past the end of the image is not written. False when a write failed.
[[nodiscard]] bool writeHexRecords(std::FILE* file, const MemoryImage& image, size_t first,
                                   size_t length, uint32_t base);

// Writes ":00000001FF" and CR LF. False when the write failed.
[[nodiscard]] bool writeHexEndRecord(std::FILE* file);

}  // namespace burnet
