// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HEX text as lines of records, for checking a file and editing one in
// place. A record's fields are decoded as the reader decodes them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace burnet {

struct HexLine {
    size_t start = 0;    // offset of the line in the text
    size_t number = 0;   // the line of the text it stands on, from 1
    std::string text;    // without its line end
    std::string ending;  // "\r\n", "\n", or "" at the end of the text and between
                         // records back to back
};

// The text cut at LF, a CR before the LF going with the line end, and at a
// CR that no other CR or LF follows (the line ends of a file with CR alone).
// Records back to back on one line, each colon after the line's first
// character starting the next, come out one to a piece, all with the line's
// number: the reader takes them as it takes records on lines of their own.
std::vector<HexLine> splitHexLines(const std::string& text);

// The line without the blanks and carriage returns around it: the reader
// passes over them, so CR CR LF line ends are as good as CR LF.
std::string recordOfLine(const std::string& line);

// Why a trimmed, non-empty line is not a record as the reader reads it;
// empty when it is one.
std::string hexRecordFault(const std::string& record);

// The byte of the two characters at record[at], as the reader takes them.
uint8_t hexFieldAt(const std::string& record, size_t at);

}  // namespace burnet
