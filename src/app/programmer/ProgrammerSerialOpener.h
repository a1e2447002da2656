// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The opener for the serial programmer's port as the programs use it: the
// emulated programmer when the port's mapping (BURNET_COM3) is
// "sim[:FILE][,CHIP]", kept from one open to the next so that the chip keeps
// its contents; otherwise the terminal device the port maps to.

#include <memory>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "platform/SerialPortHold.h"

namespace burnet {

// With a session, a terminal device it opens is held by the session too
// (platform/SerialPortHold.h).
SerialOpener programmerSerialOpener(Clock& clock,
                                    std::shared_ptr<SerialPortHold> session = nullptr);

}  // namespace burnet
