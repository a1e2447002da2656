// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial line for tests, in virtual time: the programmer's bytes are
// scripted with the time each one arrives, and a wait for the next byte moves
// the virtual clock straight to that byte or to the wait's deadline, so that
// a 100000 ms time-out passes exactly and at once.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"

namespace burnet::test {

using Frame = std::vector<uint8_t>;

// What happens on the line; shared by every device the opener hands out, so a
// test can look at it after the link has closed the port.
struct SerialScript {
    explicit SerialScript(VirtualClock& c) : clock(c) {}

    // The programmer sends bytes that arrive ms after now, or at ms on the clock.
    void sendAfter(uint64_t ms, std::string_view bytes);
    void sendAt(uint64_t ms, std::string_view bytes);
    // Called with each frame the link writes, after it is recorded.
    std::function<void(SerialScript&, const Frame&)> onFrame;

    // The line goes at this time on the clock (ms): the programmer is
    // unplugged; bytes due before it can still be read.
    std::optional<uint64_t> goneAtMs;

    bool openFails = false;
    bool immediateReadsFail = false;
    bool lineParametersFail = false;

    std::vector<std::string> openedNames;
    std::vector<Frame> frames;
    bool open = false;
    uint64_t readCalls = 0;
    uint64_t waitCalls = 0;

    VirtualClock& clock;
    std::multimap<uint64_t, uint8_t> incoming;  // arrival time in ns, byte
};

SerialOpener scriptedSerialOpener(SerialScript& script);

// A programmer that answers every frame as it should, reading word for R.
std::function<void(SerialScript&, const Frame&)> wellBehavedProgrammer(uint16_t word = 0x2805);

// The frame as text for messages: "36 57 FF 3F".
std::string hex(const Frame& frame);

}  // namespace burnet::test
