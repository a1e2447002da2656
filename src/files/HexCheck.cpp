// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/HexCheck.h"

#include <cstdio>

#include "files/HexLines.h"
#include "files/HexReader.h"

namespace burnet {

namespace {

constexpr char kCtrlZ = 0x1A;  // the end-of-file mark of old DOS tools
constexpr uint8_t kTypeEnd = 0x01;
constexpr uint8_t kTypeSegment = 0x02;

// How much of the text the reader takes in: up to where it stops quietly
// (its end record), or all of it when it runs to the end or stops on an
// error (then every line must stand the check).
size_t partTheReaderReads(const std::string& text) {
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (file == nullptr) {
        return text.size();
    }
    MemoryImage scratch;
    char status[kStatusTextSize] = {};
    loadHexFile(file, scratch, MemoryImage::size(), status);
    const long position = std::ftell(file);
    std::fclose(file);
    if (status[0] != '\0' || position < 0) {
        return text.size();
    }
    return static_cast<size_t>(position);
}

std::string hexByte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

}  // namespace

bool checkHexReadWhole(const std::string& text, std::string& reason) {
    std::string body = text;
    while (!body.empty() && body.back() == kCtrlZ) {
        body.pop_back();
    }
    const size_t read = body.empty() ? 0 : partTheReaderReads(body);
    size_t endLine = 0;
    uint8_t endType = 0;
    for (const HexLine& line : splitHexLines(body)) {
        const size_t number = line.number;
        const std::string record = recordOfLine(line.text);
        if (record.empty() || record[0] != ':') {
            continue;
        }
        const bool fine = hexRecordFault(record).empty();
        const uint8_t type = fine ? hexFieldAt(record, 7) : 0xFF;
        if (line.start < read) {
            if (fine && type == kTypeSegment && hexFieldAt(record, 1) == 2 &&
                (hexFieldAt(record, 9) != 0 || hexFieldAt(record, 11) != 0)) {
                reason = "line " + std::to_string(number) + " sets segment 0x" +
                         hexByte(hexFieldAt(record, 9)) + hexByte(hexFieldAt(record, 11)) +
                         " (a type 02 record), which this program does not read: the data after "
                         "it would land at the wrong addresses";
                return false;
            }
            endLine = number;
            endType = type;
            continue;
        }
        if (fine && type == kTypeEnd) {
            continue;  // a second end record adds nothing
        }
        reason = "line " + std::to_string(number) + " is a record after the one that ends the " +
                 "file at line " + std::to_string(endLine) + " (type " + hexByte(endType) +
                 "); it would not be read";
        return false;
    }
    return true;
}

bool checkHexText(const std::string& text, std::string& reason) {
    std::string body = text;
    while (!body.empty() && body.back() == kCtrlZ) {
        body.pop_back();
    }
    const size_t read = body.empty() ? 0 : partTheReaderReads(body);
    size_t records = 0;
    for (const HexLine& line : splitHexLines(body)) {
        if (line.start >= read && records > 0) {
            break;
        }
        const std::string record = recordOfLine(line.text);
        if (record.empty()) {
            continue;
        }
        const std::string fault = hexRecordFault(record);
        if (!fault.empty()) {
            reason = "line " + std::to_string(line.number) + " " + fault;
            return false;
        }
        ++records;
    }
    if (records == 0) {
        reason = "it holds no record";
        return false;
    }
    return true;
}

}  // namespace burnet
