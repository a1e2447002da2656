// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/BoardLines.h"

#include <sstream>

namespace burnet {

namespace {

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;

}  // namespace

bool takeBoardLineByte(BoardLines& lines, uint8_t byte, bool replyStarts) {
    // A line also begins at a lead byte where none is open, or where the open
    // one holds only its lead: the noise before it (a byte cut off by the
    // board's reset at the opening of the port, the tail of what it was
    // sending then) does not hide it.
    const bool leadAgain = byte == kBoardLead && (!lines.open || lines.receiving.size() == 1);
    if (replyStarts || leadAgain) {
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
    std::istringstream fields(line.substr(2));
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

std::string describeBoard(const BoardIdentity& board) {
    return board.name + " " + board.firmwareVersion + " (protocol " +
           std::to_string(board.protocolVersion) + ")";
}

}  // namespace burnet
