// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which device a serial port name stands for. "COMn" is /dev/ttyS(n-1), so the
// programmer's "COM3" is /dev/ttyS2, unless BURNET_COMn names another device
// (a USB adapter's /dev/ttyUSB0, a pseudo-terminal) or "sim" for the emulated
// programmer.

#include <string>

namespace burnet {

// The port every serial selection opens.
inline constexpr const char* kProgrammerSerialPort = "COM3";

// "BURNET_COM3" for "COM3"; empty for a name that is not COMn.
std::string serialMappingVariable(const std::string& name);

// The value of the port's variable, empty when it is not set.
std::string serialMapping(const std::string& name);

// The device path for the name under a mapping value: the value itself when
// it is not empty, else the name's default device; empty when there is none.
std::string serialDevicePath(const std::string& name, const std::string& mapping);

// A mapping that asks for the emulated programmer: "sim", "sim:FILE",
// "sim,CHIP" or "sim:FILE,CHIP".
bool isSimSerialMapping(const std::string& mapping);

}  // namespace burnet
