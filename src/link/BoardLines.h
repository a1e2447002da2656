// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a board that says who it is, as the serial link takes them
// from its replies: '#', a letter, printable text, LF CR, at the start of a
// reply or after bytes that are no line. The serial link's own waits skip
// them as replies that are not acknowledgements.

#include <cstdint>
#include <optional>
#include <string>

#include "link/SerialLinkState.h"

namespace burnet {

inline constexpr char kBoardLead = '#';
inline constexpr char kBoardAnnounce = 'A';
inline constexpr char kBoardIdentify = 'I';

// Takes one received byte; true when it completed a board line (then in last).
bool takeBoardLineByte(BoardLines& lines, uint8_t byte, bool replyStarts);

// The identity in an "#A" or "#I" line ("#Aburnet-board 1.0 1"), if it is one.
std::optional<BoardIdentity> identityInLine(const std::string& line);

// "burnet-board 1.0 (protocol 1)".
std::string describeBoard(const BoardIdentity& board);

}  // namespace burnet
