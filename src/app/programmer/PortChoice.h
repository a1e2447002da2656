// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a port choice names ("--port"): a printer port by its LPT name or base
// address, a ppdev device, the serial programmer on COM3 or on a device path,
// or the emulated adapter.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace burnet {

enum class PortKind {
    PrinterBase,    // lpt1, lpt2, lpt3, 0x378: opened as the desktop program does
    PrinterDevice,  // /dev/parportN, opened directly
    SerialCom3,     // com3: /dev/ttyS2 unless BURNET_COM3 maps it
    SerialDevice,   // another device path: the serial programmer on it
    Sim,            // sim[:FILE][,CHIP]: the emulated adapter and chip
    None,           // no port: every open fails (a programmer for file work only)
};

struct PortChoice {
    PortKind kind = PortKind::PrinterBase;
    uint32_t portAddress = 0x278;  // what the link selects: an LPT base, or 3 for COM3
    std::string path;              // PrinterDevice and SerialDevice
    std::string simMapping;        // Sim: the mapping value, always with its chip
};

// Reads a --port value; the emulated chip is the device's unless the value
// names one. False with a one-line error for anything else.
[[nodiscard]] bool parsePortChoice(const std::string& text, int device, PortChoice& choice,
                                   std::string& error);

// The mapping value with the device's chip added when it names none:
// "sim:chip.bin" becomes "sim:chip.bin,16F83".
std::string simMappingWithChip(const std::string& value, int device);

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Whether the port is emulated, so that virtual time may be used: a sim
// choice, or an LPT or COM3 whose mapping is "sim...".
bool isEmulatedPort(const PortChoice& choice, const EnvironmentLookup& lookup);

// Whether the emulated printer-port adapter is behind the port, whose lines
// can be traced.
bool isEmulatedPrinterPort(const PortChoice& choice, const EnvironmentLookup& lookup);

// The file the emulated chip behind the port is kept in ("sim:FILE"), or ""
// when there is none.
std::string emulatedChipFile(const PortChoice& choice, const EnvironmentLookup& lookup);

}  // namespace burnet
