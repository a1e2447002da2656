// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The opener for the serial programmer's port as the programs use it: the
// emulated programmer when the port's mapping (BURNET_COM3) is
// "sim[:FILE][,CHIP]", kept from one open to the next so that the chip keeps
// its contents; otherwise the terminal device the port maps to.

#include "platform/Clock.h"
#include "platform/SerialDevice.h"

namespace burnet {

SerialOpener programmerSerialOpener(Clock& clock);

}  // namespace burnet
