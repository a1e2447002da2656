// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a board that says who it is, as the serial link takes them
// from its replies: '#', a letter, printable text, LF CR; a '#' begins a line
// wherever it comes, so that noise before it does not hide it. The serial
// link's own waits skip them as replies that are not acknowledgements.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/SerialLinkState.h"

namespace burnet {

inline constexpr char kBoardLead = '#';
inline constexpr char kBoardAnnounce = 'A';
inline constexpr char kBoardIdentify = 'I';
inline constexpr char kBoardFault = 'F';
// The line that refuses a frame which did not arrive whole.
inline constexpr char kBoardBadFrame = '!';
// The first protocol whose frames and lines carry a number and a check.
inline constexpr unsigned kCheckedProtocol = 2;
// The first protocol with the row frames, the key's entry and the chip's
// VPP ceiling in the voltage frame.
inline constexpr unsigned kRowsProtocol = 3;
// The longest line a board sends: a block's reply of 64 words behind the
// nine leading bytes of a row frame.
inline constexpr size_t kLongestBoardLine = 2 + 2 * 9 + 4 * 64 + 2 + 4;

// Takes one received byte; true when it completed a board line (then in last).
bool takeBoardLineByte(BoardLines& lines, uint8_t byte, bool replyStarts);

// A frame for a board of the checked protocol: '#', the letter, the payload's
// bytes and the number as hex digits, the check over all of them, CR.
std::vector<uint8_t> checkedFrame(char letter, const std::vector<uint8_t>& payload, uint8_t number);

// A line of the checked protocol whose check holds, without its number and
// check ("#G0440" and the words), and the number of the frame it answers.
struct CheckedLine {
    std::string body;
    uint8_t number = 0;
};
std::optional<CheckedLine> checkedLine(const std::string& line);

// The identity in an "#A" or "#I" line, if it is one: of the checked
// protocol with its check holding ("#Aburnet-board 1.1 2" and its number
// and check), or of protocol 1 ("#Aburnet-board 1.0 1"), which had none. A
// line that fits neither, a garbled one, names no board.
std::optional<BoardIdentity> identityInLine(const std::string& line);

// "burnet-board 1.0 (protocol 1)".
std::string describeBoard(const BoardIdentity& board);

}  // namespace burnet
