// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/PortsReport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/ParportDiscovery.h"
#include "platform/PortMapping.h"
#include "platform/PortTable.h"
#include "platform/PpdevPort.h"
#include "platform/SerialDeviceMapping.h"

namespace burnet::cli {

namespace {

namespace fs = std::filesystem;

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::optional<std::string> mappingFor(const PortEnvironment& env, const std::string& name) {
    if (!env.lookup) {
        return std::nullopt;
    }
    std::optional<std::string> value = env.lookup(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

std::string openOutcome(const std::string& device) {
    PortOpenFailure failure;
    if (PpdevPort::open(device, failure)) {
        return "can be opened";
    }
    std::string text = "cannot be opened: " + failure.reason;
    if (!failure.hint.empty()) {
        text += ". " + failure.hint;
    }
    return text;
}

// The parportN the kernel lists, with their base addresses.
std::vector<std::pair<std::string, std::string>> kernelPorts(const std::string& procRoot) {
    std::vector<std::pair<std::string, std::string>> ports;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(procRoot) / "sys/dev/parport", error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("parport", 0) != 0 || name == "parport") {
            continue;
        }
        std::ifstream in(it->path() / "base-addr");
        unsigned long base = 0;
        if (in >> base) {
            ports.emplace_back(name, hex(static_cast<uint32_t>(base)));
        }
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

// The /dev/serial/by-id names of a device: they stay the same whichever
// socket the board is plugged into.
std::vector<std::string> byIdNames(const std::string& devRoot, const std::string& device) {
    std::vector<std::string> names;
    std::error_code error;
    const fs::path folder = fs::path(devRoot) / "serial" / "by-id";
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (fs::equivalent(it->path(), device, ignored)) {
            names.push_back(it->path().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// With COM3 unmapped and no /dev/ttyS2: the USB serial devices that could be
// the programmer board, and how to map one.
std::string programmerCandidates(const std::string& devRoot) {
    std::vector<std::string> candidates;
    for (const std::string& device : serialDevices(devRoot)) {
        const std::string name = fs::path(device).filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) {
            candidates.push_back(device);
        }
    }
    if (candidates.empty()) {
        return "  No USB serial device (" + devRoot + "/ttyUSB*, " + devRoot +
               "/ttyACM*) is plugged in: plug in the programmer board.\n";
    }
    std::string out = "  Serial devices that could be the programmer board:\n";
    std::string example = candidates.front();
    for (const std::string& device : candidates) {
        out += "    " + device;
        const std::vector<std::string> names = byIdNames(devRoot, device);
        for (const std::string& name : names) {
            out += " = " + name;
        }
        if (device == candidates.front() && !names.empty()) {
            example = names.front();
        }
        out += "\n";
    }
    out += "  Map one to com3, e.g. BURNET_COM3=" + example +
           " burnet-cli --port com3 read chip.hex\n";
    return out;
}

std::string accessOutcome(const std::string& path) {
    if (::access(path.c_str(), R_OK | W_OK) == 0) {
        return "present, reading and writing allowed";
    }
    return "present, but this user may not open it (add your user to the group dialout: "
           "sudo adduser $USER dialout)";
}

}  // namespace

std::vector<std::string> serialDevices(const std::string& devRoot) {
    std::vector<std::string> devices;
    std::error_code error;
    for (fs::directory_iterator it(devRoot, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool low = name.size() == 5 && name.rfind("ttyS", 0) == 0 && name[4] >= '0' &&
                         name[4] <= '3';  // COM1 to COM4
        if (low || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) {
            devices.push_back(it->path().string());
        }
    }
    std::sort(devices.begin(), devices.end());
    return devices;
}

Mappings portMappingsOf(const char* const* environment) {
    Mappings mappings;
    for (const char* const* entry = environment; entry && *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = text.substr(0, equals);
        if (name.rfind("BURNET_LPT_", 0) == 0 || name.rfind("BURNET_COM", 0) == 0) {
            mappings.emplace_back(name, text.substr(equals + 1));
        }
    }
    std::sort(mappings.begin(), mappings.end());
    return mappings;
}

std::string portsReport(const PortEnvironment& env, const Mappings& mappings) {
    std::string out = "Printer ports:\n";
    bool reachable = false;
    for (const PortRow& port : kPortTable) {
        if (port.kind != PortRowKind::PrinterPort) {
            continue;
        }
        const uint32_t base = port.number;
        out += std::string("  ") + port.name + " " + hex(base) + ": ";
        std::optional<std::string> value = mappingFor(env, lptMappingVariable(base));
        std::string variable = lptMappingVariable(base);
        if (!value) {
            value = mappingFor(env, lptMappingVariableLowerCase(base));
            variable = lptMappingVariableLowerCase(base);
        }
        if (value) {
            out += "mapped by " + variable + " to " + *value + ": ";
            switch (classifyPortMapping(*value)) {
                case PortMappingKind::Sim: out += "the emulated adapter and chip\n"; break;
                case PortMappingKind::Direct: out += "direct I/O (needs root)\n"; break;
                default: out += openOutcome(*value) + "\n"; break;
            }
            reachable = true;
            continue;
        }
        PortOpenFailure failure;
        const std::optional<std::string> device =
            findParportDevice(base, env.procRoot, env.devRoot, failure);
        if (!device) {
            out += "not found\n";
            continue;
        }
        out += *device + ", " + openOutcome(*device) + "\n";
        reachable = true;
    }
    const auto listed = kernelPorts(env.procRoot);
    for (const auto& [name, base] : listed) {
        out += "  the kernel lists " + name + " at " + base + "\n";
    }
    if (listed.empty() && !reachable) {
        out +=
            "  This machine has no printer port: the kernel lists none (with a port fitted, load "
            "its drivers: sudo modprobe parport_pc ppdev).\n";
    }
    out +=
        "  To use the emulated adapter and chip instead: --port sim[:FILE][,CHIP] (FILE keeps the "
        "chip's memory between runs), or map a port to it, e.g. BURNET_LPT_278=sim:chip.bin for "
        "lpt2.\n";

    const std::string com = serialProgrammerRow().name;
    out += "Serial programmer (" + com + "):\n";
    const std::string mapping = serialMapping(kProgrammerSerialPort);
    const std::string comVariable = serialMappingVariable(kProgrammerSerialPort);
    if (isSimSerialMapping(mapping)) {
        out += "  " + com + ": mapped by " + comVariable + " to " + mapping +
               ": the emulated programmer\n";
    } else {
        const std::string path = serialDevicePath(kProgrammerSerialPort, mapping);
        out += "  " + com + ": " + path +
               (mapping.empty() ? " (map it elsewhere with " + comVariable + "=DEVICE, or " +
                                      comVariable + "=sim for the emulated programmer)"
                                : " (mapped by " + comVariable + ")") +
               ": " + (fs::exists(path) ? accessOutcome(path) : "no such device") + "\n";
        const std::string local = path.rfind("/dev/", 0) == 0 ? env.devRoot + path.substr(4) : path;
        if (mapping.empty() && !fs::exists(local)) {
            out += programmerCandidates(env.devRoot);
        }
    }
    out += "Serial devices:\n";
    const std::vector<std::string> devices = serialDevices(env.devRoot);
    if (devices.empty()) {
        out += "  none\n";
    }
    for (const std::string& device : devices) {
        out += "  " + device + ": " + accessOutcome(device) + "\n";
    }

    out += "Port mappings:\n";
    if (mappings.empty()) {
        out += "  none (BURNET_LPT_378, BURNET_LPT_278, BURNET_LPT_3BC, BURNET_COM3)\n";
    }
    for (const auto& [name, value] : mappings) {
        out += "  " + name + "=" + value + "\n";
    }
    return out;
}

}  // namespace burnet::cli
