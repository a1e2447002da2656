// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Changing the configuration word inside an existing file while keeping
// everything else in it: config --set of the command-line tool.

#include <cstdint>
#include <optional>
#include <string>

#include "files/ImageFile.h"

namespace burnet {

// The HEX text with the configuration word's two bytes set to word: changed
// in the data records that hold them (their checksums made anew), or, where
// no record holds them, in a record of their own before the end record.
// Every other line is kept as it was. Records past the one the reader stops
// at are never read, and so never edited: the word goes before that record.
// fileAddress: the word's first byte in the file (0x400E for 0x2007;
// 0x1000E for 0x8007, after the records of its upper address).
std::string withConfigWord(const std::string& text, uint16_t word, uint32_t fileAddress = 0x400E);

// The configuration word as the reader reads the HEX text; none when the
// text does not name both its bytes or the reader stops at a fault.
// address: the word's (0: the layout's first configuration word).
std::optional<uint16_t> hexConfigWord(const std::string& text,
                                      const ImageLayout& layout = kClassicLayout,
                                      uint32_t address = 0);

enum class BinaryEditOutcome {
    Changed,
    NoDataPart,  // the parts leave out the configuration words
    TooShort,    // the file ends before the word
};

// Sets the word in a binary file of the Load/Save layout of parts.
BinaryEditOutcome setBinaryConfigWord(std::string& bytes, const BufferParts& parts, uint16_t word,
                                      uint32_t address = 0);

}  // namespace burnet
