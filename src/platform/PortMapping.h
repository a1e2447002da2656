// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the user maps a printer port by hand: the environment variable
// BURNET_LPT_<base in hex> (BURNET_LPT_378=/dev/parport0) and what its value
// asks for.

#include <cstdint>
#include <string>

namespace burnet {

enum class PortMappingKind {
    None,    // no value, or an empty one: find the port by its address
    Device,  // a path: the ppdev device to open
    Direct,  // "direct": the processor's I/O instructions
    Sim,     // "sim", "sim:FILE", "sim,CHIP", "sim:FILE,CHIP": the emulated adapter
};

// The variable that maps the port at base: "BURNET_LPT_378", "BURNET_LPT_3BC".
std::string lptMappingVariable(uint32_t base);

// The same name with the address in lower-case hex ("BURNET_LPT_3bc"), also
// accepted; equal to lptMappingVariable when the address has no letters.
std::string lptMappingVariableLowerCase(uint32_t base);

PortMappingKind classifyPortMapping(const std::string& value);

}  // namespace burnet
