// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the "ports" command prints: the printer ports the program can reach
// and, for those it cannot open, what to do about it; the serial devices;
// the port mappings in force; and how to use the emulated chip instead.

#include <string>
#include <utility>
#include <vector>

#include "platform/PrinterPortOpener.h"

namespace burnet::cli {

using Mappings = std::vector<std::pair<std::string, std::string>>;

// The BURNET_LPT_* and BURNET_COM* variables of an environment block
// ("NAME=VALUE" strings, ending in nullptr).
Mappings portMappingsOf(const char* const* environment);

// The serial devices under devRoot that could be a programmer: ttyS0 to
// ttyS3 (COM1 to COM4), ttyUSB*, ttyACM*, sorted.
std::vector<std::string> serialDevices(const std::string& devRoot);

// The report. env gives the mapping look-up and the /proc and /dev roots;
// probing a printer port opens and claims it for a moment.
std::string portsReport(const PortEnvironment& env, const Mappings& mappings);

}  // namespace burnet::cli
