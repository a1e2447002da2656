// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial link's own state: how to open the port, the open port, the last
// seven bytes received and the bytes of the reply now arriving.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/SerialDevice.h"
#include "platform/SerialPortHold.h"

namespace burnet {

inline constexpr size_t kReplyWindowSize = 7;
// Enough for the longest reply the link reads: four hex digits, O, K, LF, CR.
inline constexpr size_t kCurrentReplyKept = 8;

// The newest bytes of the reply being received, since the CR that ended the
// one before, oldest first. A longer reply keeps only its last bytes; total
// counts them all.
struct CurrentReply {
    std::array<uint8_t, kCurrentReplyKept> bytes{};
    size_t length = 0;
    size_t total = 0;
    bool ended = false;  // the last byte was CR: the next byte begins a new reply
};

// Who answered: the identification line of a board that says who it is.
struct BoardIdentity {
    std::string name;             // "burnet-board"
    std::string firmwareVersion;  // "1.0"
    unsigned protocolVersion = 0;
    bool operator==(const BoardIdentity&) const = default;
};

// The board's own line being received ('#', letter, text, LF CR), and the
// last one complete. Lines longer than kBoardLineKept, longer than any the
// board sends, are dropped and counted.
inline constexpr size_t kBoardLineKept = 320;
struct BoardLines {
    std::string receiving;
    bool open = false;  // a line that began with '#' is arriving
    std::string last;   // the last complete line, without its LF CR
    uint64_t completed = 0;
    uint64_t overlong = 0;
};

struct SerialLinkState {
    explicit SerialLinkState(SerialOpener opener, std::shared_ptr<SerialPortHold> session = nullptr)
        : opener(std::move(opener)), session(std::move(session)) {}

    SerialOpener opener;
    // The hold on the port that spans a session's chip operations, given to
    // the opener as well; nullptr where the port is held per operation only.
    std::shared_ptr<SerialPortHold> session;
    // Open from a successful open in enterProgramMode until leaveProgramMode
    // or a failure closes it; nullptr while closed.
    std::unique_ptr<SerialDevice> port;
    // The last seven bytes received, oldest first. Zero at the start, never
    // cleared: it carries over from one wait to the next.
    std::array<uint8_t, kReplyWindowSize> replyWindow{};
    CurrentReply currentReply;
    BoardLines boardLines;
    // The board that answered "6P" in this chip operation with its
    // identification; empty for a programmer that has not said who it is.
    std::optional<BoardIdentity> board;
    // The rate the line runs at in this chip operation.
    uint32_t baud = 19200;
    // Whether the link may use the board's own frames (the faster line and
    // the block frames) with a board that has said who it is; off, the link
    // sends one frame per primitive as to any programmer.
    bool boardFramesAllowed = true;
    // The text of the board's last fault line ("#F..."), which it sends when
    // it refuses programming mode; other programmers never send one.
    std::string boardFault;
    // A fault or announcement line of the board since the chip operation's
    // entry: the board is no longer in the programming mode the host entered.
    std::string boardLeft;
    // The rate the line-speed frame now being sent asks for (0 for none): a
    // board whose answer was lost may have taken it already.
    uint32_t rateAsked = 0;
    // The number of the board's next checked frame.
    uint8_t frameNumber = 0;
    // Frames of the board sent again in this session because their answer
    // (or the frame) did not arrive whole.
    unsigned framesRetried = 0;
    // Who answered the session's first entry (an empty identity: a programmer
    // that did not say who it is), once there was one; a later entry must
    // meet the same.
    std::optional<std::optional<BoardIdentity>> sessionProgrammer;
    // A board of protocol 1 answered and was used with the link's own frames;
    // said once per session.
    bool olderBoardSaid = false;
    // A board of the checked protocol without row frames programmed rows by
    // the plain frames; said once per session.
    bool olderRowsSaid = false;
    // Whether a "6P" left unanswered for a second is sent again (at 19200 and
    // at the board's fast rate in turn) until the wait's limit; off, it goes
    // once, as the serial link's frames have it.
    bool resendEntry = false;
    // Between a chip operation's entry and its "6O".
    bool entered = false;
    // The board was last told that its chip takes 9 V at most: a 13 V chip's
    // entry tells it otherwise first.
    bool ceilingSaid = false;
    // Where the link says what the person should know and is no failure (an
    // old firmware on the board); may be empty.
    std::function<void(const std::string&)> note;
    // Why the last open failed, for tools that say more than the box.
    SerialOpenFailure lastOpenFailure;

    bool isOpen() const { return port != nullptr; }
};

}  // namespace burnet
