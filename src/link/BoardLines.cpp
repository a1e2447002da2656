// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/BoardLines.h"

#include <sstream>

#include "firmware/core/FrameCheck.h"
#include "platform/HexDigit.h"

namespace burnet {

namespace {

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr char kDigits[] = "0123456789ABCDEF";

void putHex(std::vector<uint8_t>& out, uint8_t byte) {
    out.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
    out.push_back(static_cast<uint8_t>(kDigits[byte & 0xF]));
}

// The upper-case hex digits at text[at..at+count), or -1.
long hexField(const std::string& text, size_t at, size_t count) {
    long value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        const int digit = hexDigitValue(c);
        if (digit < 0 || (c >= 'a' && c <= 'f')) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::optional<BoardIdentity> identityInText(const std::string& text) {
    std::istringstream fields(text);
    BoardIdentity board;
    std::string protocol;
    std::string rest;
    if (!(fields >> board.name >> board.firmwareVersion >> protocol) || (fields >> rest)) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : protocol) {
        if (c < '0' || c > '9' || value > 1000) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    board.protocolVersion = value;
    return board;
}

}  // namespace

std::vector<uint8_t> checkedFrame(char letter, const std::vector<uint8_t>& payload,
                                  uint8_t number) {
    std::vector<uint8_t> frame = {static_cast<uint8_t>(kBoardLead), static_cast<uint8_t>(letter)};
    for (const uint8_t byte : payload) {
        putHex(frame, byte);
    }
    putHex(frame, number);
    const uint16_t check = firmware::frameCheck(frame.data(), static_cast<uint16_t>(frame.size()));
    putHex(frame, static_cast<uint8_t>(check >> 8));
    putHex(frame, static_cast<uint8_t>(check & 0xFF));
    frame.push_back(kCr);
    return frame;
}

std::optional<CheckedLine> checkedLine(const std::string& line) {
    if (line.size() < 2 + 6 || line[0] != kBoardLead) {
        return std::nullopt;
    }
    const size_t at = line.size() - 6;
    const long number = hexField(line, at, 2);
    const long check = hexField(line, at + 2, 4);
    if (number < 0 || check < 0 ||
        firmware::frameCheck(reinterpret_cast<const uint8_t*>(line.data()),
                             static_cast<uint16_t>(at + 2)) != check) {
        return std::nullopt;
    }
    return CheckedLine{line.substr(0, at), static_cast<uint8_t>(number)};
}

bool takeBoardLineByte(BoardLines& lines, uint8_t byte, bool replyStarts) {
    // '#' begins a line wherever it comes: a line whose end was lost on the
    // way does not swallow the next one.
    if (replyStarts || byte == kBoardLead) {
        lines.open = byte == kBoardLead;
        lines.receiving.clear();
    }
    if (!lines.open) {
        return false;
    }
    if (byte == kCr) {
        lines.open = false;
        if (lines.receiving.size() >= 3 && lines.receiving.back() == kLf) {
            lines.receiving.pop_back();
            lines.last = lines.receiving;
            ++lines.completed;
            return true;
        }
        return false;
    }
    if (lines.receiving.size() == kBoardLineKept) {
        lines.open = false;
        ++lines.overlong;
        return false;
    }
    lines.receiving.push_back(static_cast<char>(byte));
    return false;
}

std::optional<BoardIdentity> identityInLine(const std::string& line) {
    if (line.size() < 3 || line[0] != kBoardLead ||
        (line[1] != kBoardAnnounce && line[1] != kBoardIdentify)) {
        return std::nullopt;
    }
    if (const std::optional<CheckedLine> checked = checkedLine(line)) {
        std::optional<BoardIdentity> board = identityInText(checked->body.substr(2));
        if (board && board->protocolVersion >= kCheckedProtocol) {
            return board;
        }
    }
    std::optional<BoardIdentity> board = identityInText(line.substr(2));
    if (board && board->protocolVersion == 1) {
        return board;
    }
    return std::nullopt;
}

std::string describeBoard(const BoardIdentity& board) {
    return board.name + " " + board.firmwareVersion + " (protocol " +
           std::to_string(board.protocolVersion) + ")";
}

}  // namespace burnet
