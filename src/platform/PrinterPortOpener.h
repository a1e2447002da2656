// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens the printer port at a base address the way this machine offers it:
// an explicit mapping in the environment first (a ppdev device, direct I/O or
// the emulated adapter), otherwise the ppdev device the kernel lists at that
// address.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/PortBank.h"
#include "platform/PortIo.h"
#include "platform/PortMapping.h"

namespace burnet {

// Where the opener looks: the environment and the roots of /proc and /dev.
struct PortEnvironment {
    std::function<std::optional<std::string>(const std::string& name)> lookup;
    std::string procRoot = "/proc";
    std::string devRoot = "/dev";
};

// The process environment, /proc and /dev.
PortEnvironment systemPortEnvironment();

// Makes the emulated adapter for a mapping value ("sim", "sim:FILE,CHIP");
// nullptr with the failure filled in when it cannot.
using SimPortFactory =
    std::function<std::unique_ptr<PortIo>(const std::string& mappingValue, PortOpenFailure&)>;

// A null sim factory makes every "sim" mapping fail with a clear reason.
PortOpener makePrinterPortOpener(PortEnvironment env, SimPortFactory sim);

}  // namespace burnet
