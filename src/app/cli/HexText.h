#pragma once
// Intel HEX as text, for the command-line tool: telling a HEX file from
// anything else before it is loaded, the complete INHX8M file that Read
// saves (the layout assemblers write), and changing the configuration word
// inside an existing file while keeping all its other records.

#include <cstdint>
#include <string>

#include "chip/MemoryImage.h"

namespace burnet::cli {

// File byte addresses of the INHX8M layout.
inline constexpr uint32_t kHexIdAddress = 0x4000;          // ID words 0x2000-0x2003
inline constexpr uint32_t kHexConfigWordAddress = 0x400E;  // configuration word 0x2007
inline constexpr uint32_t kHexEepromAddress = 0x4200;      // data cell c at 0x4200 + 2c
inline constexpr uint32_t kIdWords = 4;

// Whether text is Intel HEX as this program reads it: only records (":"
// and an even number of upper-case hex digits, a count that matches the
// record's length) on lines of their own, blanks and carriage returns
// around them and blank lines allowed, at least one record. False with the
// reason, naming the line, otherwise.
[[nodiscard]] bool checkHexText(const std::string& text, std::string& reason);

// One record: ":", count, address, type, the bytes, checksum, CR LF.
std::string hexRecord(uint16_t address, uint8_t type, const uint8_t* bytes, size_t count);

// The complete INHX8M text of an image: program words 0 to codeWords - 1
// from 0x0000 (when withCode), the ID words at 0x4000, the configuration
// word at 0x400E, the 64 data cells one a word from 0x4200 (when withData),
// the end record. Words are written low byte first, as the image holds
// them high byte first.
std::string completeHexText(const MemoryImage& image, uint32_t codeWords, bool withCode,
                            bool withData);

// The file's text with the configuration word's two bytes set to word:
// changed in the data records that hold them (their checksums made anew),
// or, where no record holds them, in a record of their own before the end
// record. Every other line is kept as it was.
std::string withConfigWord(const std::string& text, uint16_t word);

}  // namespace burnet::cli
