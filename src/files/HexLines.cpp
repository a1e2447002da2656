// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/HexLines.h"
#include "platform/HexDigit.h"

#include "files/HexReader.h"

namespace burnet {

namespace {

constexpr size_t kShortestRecord = 11;  // ":", count, address, type, checksum

bool isSpaceAroundRecord(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Where the line from start ends: at its LF, or at a CR that neither another
// CR nor an LF follows, since a file of CR line ends has no LF; npos at the
// end of the text.
size_t lineEnd(const std::string& text, size_t start) {
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == '\n') {
            return i;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] != '\r' && text[i + 1] != '\n') {
            return i;
        }
    }
    return std::string::npos;
}

// Cuts a line before every colon after its first character; the pieces
// before the last have no line end of their own.
void splitBackToBack(HexLine line, std::vector<HexLine>& lines) {
    size_t from = 0;
    for (size_t colon = line.text.find(':', 1); colon != std::string::npos;
         colon = line.text.find(':', colon + 1)) {
        lines.push_back({line.start + from, line.number, line.text.substr(from, colon - from), ""});
        from = colon;
    }
    line.start += from;
    line.text.erase(0, from);
    lines.push_back(std::move(line));
}

}  // namespace

std::vector<HexLine> splitHexLines(const std::string& text) {
    std::vector<HexLine> lines;
    size_t start = 0;
    size_t number = 0;
    while (start < text.size()) {
        const size_t end = lineEnd(text, start);
        HexLine line;
        line.start = start;
        line.number = ++number;
        // The line end is built a character at a time: assigning it a literal
        // makes g++ 12's optimiser warn of an overlap that cannot happen
        // (-Wrestrict, GCC bug 105329).
        const size_t stop = end == std::string::npos ? text.size() : end;
        line.text = text.substr(start, stop - start);
        start = end == std::string::npos ? text.size() : end + 1;
        const bool crBefore = !line.text.empty() && line.text.back() == '\r';
        if (end != std::string::npos && text[end] == '\r') {
            line.ending.push_back('\r');
        } else if (crBefore) {
            line.text.pop_back();
            line.ending.push_back('\r');
            if (end != std::string::npos) {
                line.ending.push_back('\n');
            }
        } else if (end != std::string::npos) {
            line.ending.push_back('\n');
        }
        splitBackToBack(std::move(line), lines);
    }
    return lines;
}

std::string recordOfLine(const std::string& line) {
    size_t first = 0;
    size_t last = line.size();
    while (first < last && isSpaceAroundRecord(line[first])) {
        ++first;
    }
    while (last > first && isSpaceAroundRecord(line[last - 1])) {
        --last;
    }
    return line.substr(first, last - first);
}

std::string hexRecordFault(const std::string& record) {
    if (record[0] != ':') {
        return "is not a record";
    }
    if (record.size() < kShortestRecord || (record.size() - 1) % 2 != 0) {
        return "is too short or has an odd number of digits";
    }
    for (size_t i = 1; i < record.size(); ++i) {
        if (hexDigitValue(record[i]) < 0) {
            return "holds a character that is no hex digit";
        }
    }
    // A pair the reader would take at another value than it stands for.
    for (size_t i = 1; i < record.size(); i += 2) {
        const int meant = hexDigitValue(record[i]) * 16 + hexDigitValue(record[i + 1]);
        if (hexFieldAt(record, i) != meant) {
            return "has lower-case digits";
        }
    }
    if (hexFieldAt(record, 1) * 2u + kShortestRecord != record.size()) {
        return "is not as long as its byte count says";
    }
    return {};
}

uint8_t hexFieldAt(const std::string& record, size_t at) {
    return hexPairToByte(record[at], record[at + 1]);
}

}  // namespace burnet
