#pragma once
// A serial programmer that does not answer keeps the link waiting for up to
// 100 s. On a terminal the tool says, once a wait has lasted a while, what
// it waits for, on which device and for how long: the devices the opener
// hands out are wrapped to notice such a wait.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/SerialDevice.h"

namespace burnet::cli {

inline constexpr uint32_t kSlowReplyNoticeMs = 2000;

// The frame the link last sent, in words: "6P (enter programming mode)".
std::string describeFrame(const uint8_t* bytes, size_t count);

// Wraps every device that opener opens. A wait for a reply that passes
// afterMs since it began calls notice once with a line such as
//   waiting for the serial programmer on /dev/ttyUSB0 to answer 6P (enter
//   programming mode); it gives up 100 s after the frame went out
// (no newline); for "6P" it adds what a board reset by the opening does. The next frame sent, or a
// byte received, starts afresh.
SerialOpener withSlowReplyNotice(SerialOpener opener, std::string device,
                                 std::function<void(const std::string&)> notice,
                                 uint32_t afterMs = kSlowReplyNoticeMs);

}  // namespace burnet::cli
