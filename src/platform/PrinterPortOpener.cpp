// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrinterPortOpener.h"

#include <cstdlib>

#include "platform/DirectIoPort.h"
#include "platform/ParportDiscovery.h"
#include "platform/PpdevPort.h"

namespace burnet {

namespace {

struct Mapping {
    std::string variable;
    std::string value;
};

// The upper-case name wins when both spellings are set.
std::optional<Mapping> findMapping(const PortEnvironment& env, uint32_t base) {
    if (!env.lookup) {
        return std::nullopt;
    }
    const std::string names[] = {lptMappingVariable(base), lptMappingVariableLowerCase(base)};
    for (const std::string& name : names) {
        std::optional<std::string> value = env.lookup(name);
        if (value && !value->empty()) {
            return Mapping{name, std::move(*value)};
        }
    }
    return std::nullopt;
}

std::unique_ptr<PortIo> openSim(const SimPortFactory& sim, const Mapping& mapping,
                                PortOpenFailure& failure) {
    if (!sim) {
        failure.device = mapping.value;
        failure.reason = "the emulated adapter is not available in this program";
        failure.hint = "Map the port to its parallel-port device instead (" + mapping.variable +
                       "=/dev/parport0).";
        return nullptr;
    }
    std::unique_ptr<PortIo> port = sim(mapping.value, failure);
    if (!port) {
        if (failure.device.empty()) {
            failure.device = mapping.value;
        }
        if (failure.reason.empty()) {
            failure.reason = "the emulated adapter could not be started";
        }
    }
    return port;
}

std::unique_ptr<PortIo> openMapped(uint32_t base, const Mapping& mapping, const SimPortFactory& sim,
                                   PortOpenFailure& failure) {
    switch (classifyPortMapping(mapping.value)) {
        case PortMappingKind::Direct: return DirectIoPort::open(base, failure);
        case PortMappingKind::Sim: return openSim(sim, mapping, failure);
        case PortMappingKind::Device:
        case PortMappingKind::None: break;
    }
    std::unique_ptr<PortIo> port = PpdevPort::open(mapping.value, failure);
    if (!port) {
        // Say where the device came from, so a wrong mapping is easy to spot.
        if (!failure.hint.empty()) {
            failure.hint += " ";
        }
        failure.hint += mapping.variable + " maps the port to this device.";
    }
    return port;
}

}  // namespace

PortEnvironment systemPortEnvironment() {
    PortEnvironment env;
    env.lookup = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) {
            return std::nullopt;
        }
        return std::string(value);
    };
    return env;
}

PortOpener makePrinterPortOpener(PortEnvironment env, SimPortFactory sim) {
    return [env = std::move(env), sim = std::move(sim)](
               uint32_t base, PortOpenFailure& failure) -> std::unique_ptr<PortIo> {
        failure = PortOpenFailure{};
        if (const std::optional<Mapping> mapping = findMapping(env, base)) {
            return openMapped(base, *mapping, sim, failure);
        }
        const std::optional<std::string> device =
            findParportDevice(base, env.procRoot, env.devRoot, failure);
        if (!device) {
            return nullptr;
        }
        return PpdevPort::open(*device, failure);
    };
}

}  // namespace burnet
