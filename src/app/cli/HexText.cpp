#include "app/cli/HexText.h"

#include <algorithm>
#include <vector>

namespace burnet::cli {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr size_t kCodeRecordBytes = 16;
constexpr uint8_t kTypeData = 0x00;
constexpr uint8_t kTypeEnd = 0x01;

int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

uint8_t pairAt(const std::string& line, size_t at) {
    return static_cast<uint8_t>(digitValue(line[at]) * 16 + digitValue(line[at + 1]));
}

void putByte(std::string& out, uint8_t byte) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

struct Line {
    std::string text;    // without its line end
    std::string ending;  // "\r\n", "\n" or "" at the end of the file
};

std::vector<Line> splitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        Line line;
        if (end == std::string::npos) {
            line.text = text.substr(start);
            start = text.size();
        } else {
            line.text = text.substr(start, end - start);
            line.ending = "\n";
            start = end + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending = "\r" + line.ending;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Blanks and carriage returns around a record are no part of it: the reader
// passes over them, so CR CR LF line ends are as good as CR LF.
bool isSpaceAroundRecord(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isSpaceAroundRecord(text[first])) {
        ++first;
    }
    while (last > first && isSpaceAroundRecord(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// Why a line is not a well-formed record; empty when it is one.
std::string recordFault(const std::string& line) {
    if (line[0] != ':') {
        return "is not a record";
    }
    if (line.size() < 11 || (line.size() - 1) % 2 != 0) {
        return "is too short or has an odd number of digits";
    }
    for (size_t i = 1; i < line.size(); ++i) {
        if (digitValue(line[i]) < 0) {
            return (line[i] >= 'a' && line[i] <= 'f') ? "has lower-case digits"
                                                      : "holds a character that is no hex digit";
        }
    }
    if (pairAt(line, 1) * 2u + 11u != line.size()) {
        return "is not as long as its byte count says";
    }
    return {};
}

std::string lineEndingOf(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\r\n";
}

}  // namespace

bool checkHexText(const std::string& text, std::string& reason) {
    size_t records = 0;
    size_t number = 0;
    for (const Line& line : splitLines(text)) {
        ++number;
        const std::string record = trimmed(line.text);
        if (record.empty()) {
            continue;
        }
        const std::string fault = recordFault(record);
        if (!fault.empty()) {
            reason = "line " + std::to_string(number) + " " + fault;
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

std::string hexRecord(uint16_t address, uint8_t type, const uint8_t* bytes, size_t count) {
    std::string out = ":";
    const auto n = static_cast<uint8_t>(count);
    unsigned sum = n + (address >> 8) + (address & 0xFF) + type;
    putByte(out, n);
    putByte(out, static_cast<uint8_t>(address >> 8));
    putByte(out, static_cast<uint8_t>(address & 0xFF));
    putByte(out, type);
    for (size_t i = 0; i < count; ++i) {
        putByte(out, bytes[i]);
        sum += bytes[i];
    }
    putByte(out, static_cast<uint8_t>((0x100 - (sum & 0xFF)) & 0xFF));
    out += "\r\n";
    return out;
}

std::string completeHexText(const MemoryImage& image, uint32_t codeWords, bool withCode,
                            bool withData) {
    std::string out;
    // Words in the file's order: low byte, then high byte.
    auto wordsRecord = [&](uint32_t fileAddress, size_t offset, uint32_t words) {
        uint8_t bytes[kCodeRecordBytes];
        for (uint32_t w = 0; w < words; ++w) {
            bytes[2 * w] = image.at(offset + 2 * w + 1);
            bytes[2 * w + 1] = image.at(offset + 2 * w);
        }
        out += hexRecord(static_cast<uint16_t>(fileAddress), kTypeData, bytes, 2 * words);
    };
    if (withCode) {
        const uint32_t words = std::min<uint32_t>(codeWords, kConfigArea / 2);
        for (uint32_t w = 0; w < words; w += kCodeRecordBytes / 2) {
            wordsRecord(2 * w, codeOffset(w), std::min<uint32_t>(kCodeRecordBytes / 2, words - w));
        }
    }
    wordsRecord(kHexIdAddress, configOffset(0x2000), kIdWords);
    wordsRecord(kHexConfigWordAddress, configOffset(0x2007), 1);
    if (withData) {
        for (uint32_t c = 0; c < kDataCells; c += kCodeRecordBytes / 2) {
            uint8_t bytes[kCodeRecordBytes];
            for (uint32_t k = 0; k < kCodeRecordBytes / 2; ++k) {
                bytes[2 * k] = image.at(dataOffset(c + k));
                bytes[2 * k + 1] = 0x00;
            }
            out += hexRecord(static_cast<uint16_t>(kHexEepromAddress + 2 * c), kTypeData, bytes,
                             kCodeRecordBytes);
        }
    }
    out += hexRecord(0, kTypeEnd, nullptr, 0);
    return out;
}

std::string withConfigWord(const std::string& text, uint16_t word) {
    const uint8_t wanted[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
    std::vector<Line> lines = splitLines(text);
    bool placed[2] = {false, false};
    size_t endRecord = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string record = trimmed(lines[i].text);
        if (record.empty() || !recordFault(record).empty()) {
            continue;
        }
        const uint8_t count = pairAt(record, 1);
        const uint32_t address = pairAt(record, 3) * 256u + pairAt(record, 5);
        const uint8_t type = pairAt(record, 7);
        if (type != kTypeData) {
            if (endRecord == lines.size()) {
                endRecord = i;
            }
            continue;
        }
        if (address > kHexConfigWordAddress + 1 || address + count <= kHexConfigWordAddress) {
            continue;
        }
        std::vector<uint8_t> bytes(count);
        for (size_t k = 0; k < count; ++k) {
            bytes[k] = pairAt(record, 9 + 2 * k);
        }
        for (uint32_t b = 0; b < 2; ++b) {
            const uint32_t at = kHexConfigWordAddress + b;
            if (at >= address && at < address + count) {
                bytes[at - address] = wanted[b];
                placed[b] = true;
            }
        }
        std::string rebuilt = hexRecord(static_cast<uint16_t>(address), type, bytes.data(), count);
        rebuilt.resize(rebuilt.size() - 2);  // the line keeps its own ending
        lines[i].text = rebuilt;
    }

    std::string inserted;
    const std::string ending = lineEndingOf(lines);
    auto ownRecord = [&](uint32_t address, const uint8_t* bytes, size_t count) {
        std::string r = hexRecord(static_cast<uint16_t>(address), kTypeData, bytes, count);
        r.resize(r.size() - 2);
        inserted += r + ending;
    };
    if (!placed[0] && !placed[1]) {
        ownRecord(kHexConfigWordAddress, wanted, 2);
    } else if (!placed[0]) {
        ownRecord(kHexConfigWordAddress, wanted, 1);
    } else if (!placed[1]) {
        ownRecord(kHexConfigWordAddress + 1, wanted + 1, 1);
    }

    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == endRecord) {
            out += inserted;
            inserted.clear();
        }
        out += lines[i].text + lines[i].ending;
    }
    if (!inserted.empty()) {
        if (!out.empty() && out.back() != '\n') {
            out += ending;
        }
        out += inserted;
    }
    return out;
}

}  // namespace burnet::cli
