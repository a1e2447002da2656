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

inline constexpr uint8_t kHexTypeLinear = 0x04;

// Whether a layout's HEX files hold addresses past 0xFFFF (a configuration
// memory at 0x8000 is at byte 0x10000): they are INHX32, with extended
// linear address records; every other layout's are INHX8M, with none.
bool needsExtendedAddresses(const ImageLayout& layout);

// The upper 16 bits of the file addresses written so far. An INHX32 file
// starts with the record of upper 0, as assemblers write it; each record
// past a 64 KB boundary is preceded by the record of its upper bits.
class HexAddressing {
public:
    explicit HexAddressing(bool extended) : extended_(extended) {}
    // The type-04 records due before a data record at address: the first
    // of an INHX32 file, or a change of the upper bits; nothing for INHX8M.
    std::string before(uint32_t address);

private:
    bool extended_;
    bool started_ = false;
    uint32_t upper_ = 0;
};

// Writes length / 16 records (rounded up) covering the image bytes from first
// on, at file byte addresses base, base + 0x10, ... A record that would run
// past the end of the image is not written. False when a write failed.
// addressing, when given, adds the extended address records.
[[nodiscard]] bool writeHexRecords(std::FILE* file, const MemoryImage& image, size_t first,
                                   size_t length, uint32_t base,
                                   HexAddressing* addressing = nullptr);

// Writes ":00000001FF" and CR LF. False when the write failed.
[[nodiscard]] bool writeHexEndRecord(std::FILE* file);

}  // namespace burnet
