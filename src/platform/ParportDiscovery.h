// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the ppdev device of the printer port at a base address from what the
// kernel publishes under /proc. The roots are parameters so that a fake tree
// can stand in for the machine's.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/PortBank.h"

namespace burnet {

// <devRoot>/parportN for the lowest N whose
// <procRoot>/sys/dev/parport/parportN/base-addr starts with base (decimal);
// failing that, the parportN that <procRoot>/ioports lists at base (hex).
// Without a match: nullopt, and the failure names the address with a hint.
[[nodiscard]] std::optional<std::string> findParportDevice(uint32_t base,
                                                           const std::string& procRoot,
                                                           const std::string& devRoot,
                                                           PortOpenFailure& failure);

}  // namespace burnet
