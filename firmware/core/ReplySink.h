// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the protocol core's replies go: the board's USART, or the emulated
// programmer's answers on the host.

#include <stdint.h>

namespace burnet {
namespace firmware {

enum class ReplyKind : uint8_t {
    Ready,            // P O K LF CR, to "6P"
    Acknowledgement,  // O K LF CR
    Word,             // four hex digits, O K LF CR
    Unknown,          // E R R LF CR, to a frame letter the core does not know
    Board,            // (part of) one of the board's own lines, '#' ... LF CR
};

class ReplySink {
public:
    // One reply, in the order they go out. firstOfFrame: the first reply to a frame.
    virtual void reply(ReplyKind kind, const uint8_t* bytes, uint8_t count, bool firstOfFrame) = 0;

protected:
    ~ReplySink() {}
};

}  // namespace firmware
}  // namespace burnet
