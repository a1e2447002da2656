// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial link's own state: how to open the port, the open port, the last
// seven bytes received and the bytes of the reply now arriving.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SerialDevice.h"
#include "platform/SerialPortHold.h"

namespace burnet {

inline constexpr size_t kReplyWindowSize = 7;
// Enough for the longest reply the link reads: four hex digits, O, K, LF, CR.
inline constexpr size_t kCurrentReplyKept = 8;

// The newest bytes of the reply being received, since the CR that ended the
// one before, oldest first. A longer reply keeps only its last bytes.
struct CurrentReply {
    std::array<uint8_t, kCurrentReplyKept> bytes{};
    size_t length = 0;
    bool ended = false;  // the last byte was CR: the next byte begins a new reply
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
    // A line of our board's own ('#' ... LF CR) as it comes in, and the text
    // of the last fault line ("#F..."), which the board sends when it
    // refuses programming mode; other programmers never send either.
    std::string boardLine;
    std::string boardFault;
    // Why the last open failed, for tools that say more than the box.
    SerialOpenFailure lastOpenFailure;

    bool isOpen() const { return port != nullptr; }
};

}  // namespace burnet
