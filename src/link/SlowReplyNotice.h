// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial programmer that does not answer keeps the link waiting for up to
// 100 s. Once a wait has lasted a while, the programs say what it waits for,
// on which device and for how long: the devices the opener hands out are
// wrapped to notice such a wait (the command-line tool on its terminal, the
// desktop program in its status bar). The desktop program can also end such
// a wait at once, as a line that has gone, when its window is closed.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/SerialDevice.h"

namespace burnet {

inline constexpr uint32_t kSlowReplyNoticeMs = 2000;

// What the command-line tool adds to the notice of a wait for "6P": a board
// that the opening of the port resets, and whose firmware does not announce
// itself, has lost the frame in its reset or its bootloader.
inline constexpr char kResetByOpeningHint[] =
    "a board that opening the port resets (DTR) may have lost the frame in its reset: "
    "10 uF from RESET to GND keeps the reset off, or flash the firmware again "
    "(burnet-cli board flash)";

// Whether a notice is of a wait for "6P".
inline bool noticeOfEnteringProgramMode(const std::string& notice) {
    return notice.find(" to answer 6P ") != std::string::npos;
}

// The frame the link last sent, in words: "6P (enter programming mode)".
std::string describeFrame(const uint8_t* bytes, size_t count);

struct SlowReplyWatch {
    // A wait for a reply has passed afterMs since it began: called once with
    // a line such as
    //   waiting for the serial programmer on /dev/ttyUSB0 to answer 6P (enter
    //   programming mode); it gives up 100 s after the frame went out
    // (no newline). The next frame sent, or a byte received, starts afresh.
    std::function<void(const std::string&)> notice;
    // The wait that notice told of has ended (a byte came, the time was up,
    // or the wait was given up); may be empty.
    std::function<void()> over;
    // Asked while a wait goes on; true ends it at once, the line taken as
    // gone, so that the link fails as on a time-out. May be empty.
    std::function<bool()> giveUp;
    uint32_t afterMs = kSlowReplyNoticeMs;
};

// Wraps every device that opener opens.
SerialOpener withSlowReplyWatch(SerialOpener opener, std::string device, SlowReplyWatch watch);

// The notice alone.
SerialOpener withSlowReplyNotice(SerialOpener opener, std::string device,
                                 std::function<void(const std::string&)> notice,
                                 uint32_t afterMs = kSlowReplyNoticeMs);

}  // namespace burnet
