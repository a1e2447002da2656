// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/programmer/PortChoice.h"

#include <cctype>
#include <cstdlib>

#include "chip/ChipNames.h"
#include "platform/PortMapping.h"
#include "platform/PortTable.h"
#include "platform/SerialDeviceMapping.h"
#include "sim/SimPort.h"

namespace burnet {

namespace {

constexpr uint32_t kHighestPortAddress = 0xFFFF;

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::optional<uint32_t> hexAddress(const std::string& text) {
    if (text.size() < 3 || text.size() > 6 || lower(text.substr(0, 2)) != "0x") {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

std::optional<std::string> mappingOf(const EnvironmentLookup& lookup, const std::string& name) {
    if (!lookup) {
        return std::nullopt;
    }
    std::optional<std::string> value = lookup(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> printerPortMapping(uint32_t base, const EnvironmentLookup& lookup) {
    std::optional<std::string> value = mappingOf(lookup, lptMappingVariable(base));
    if (!value) {
        value = mappingOf(lookup, lptMappingVariableLowerCase(base));
    }
    return value;
}

bool printerPortMappedToSim(uint32_t base, const EnvironmentLookup& lookup) {
    const std::optional<std::string> value = printerPortMapping(base, lookup);
    return value && classifyPortMapping(*value) == PortMappingKind::Sim;
}

std::string fileOfSimMapping(const std::optional<std::string>& value) {
    sim::SimMapping simSpec;
    std::string ignored;
    return value && sim::parseSimMapping(*value, simSpec, ignored) ? simSpec.file : std::string();
}

}  // namespace

std::string simMappingWithChip(const std::string& value, int device) {
    if (value.find(',') != std::string::npos || device < 0 || device >= deviceCount()) {
        return value;
    }
    return value + "," + chipShortName(servedDevices()[static_cast<size_t>(device)]);
}

bool parsePortChoice(const std::string& text, int device, PortChoice& choice, std::string& error) {
    const PortRow* row = portRowNamed(text.c_str());
    const uint32_t serialNumber = serialProgrammerRow().number;
    PortChoice c;
    if (row && row->kind == PortRowKind::PrinterPort) {
        c.portAddress = row->number;
    } else if (const std::optional<uint32_t> base = hexAddress(text)) {
        if (*base < 0x10 || *base > kHighestPortAddress) {
            error = "port address " + text +
                    " is not a printer-port base address (0x378, 0x278, "
                    "0x3BC)";
            return false;
        }
        c.portAddress = *base;
    } else if (text.rfind("/dev/parport", 0) == 0) {
        c.kind = PortKind::PrinterDevice;
        c.path = text;
        c.portAddress = kPortTable[0].number;
    } else if (row && row == &serialProgrammerRow()) {
        c.kind = PortKind::SerialCom3;
        c.portAddress = serialNumber;
    } else if (lower(text).size() == 4 && lower(text).rfind("com", 0) == 0) {
        error = "the serial programmer is always on com3 (map it with BURNET_COM3=DEVICE)";
        return false;
    } else if (!text.empty() && text[0] == '/') {
        c.kind = PortKind::SerialDevice;
        c.path = text;
        c.portAddress = serialNumber;
    } else if (text.rfind("sim", 0) == 0) {
        const std::string mapping = simMappingWithChip(text, device);
        sim::SimMapping simSpec;
        // Said of the value as typed, without the chip the device added.
        if (!sim::parseSimMapping(text, simSpec, error) ||
            !sim::parseSimMapping(mapping, simSpec, error)) {
            return false;
        }
        c.kind = PortKind::Sim;
        c.portAddress = portRowNamed("sim")->number;
        c.simMapping = mapping;
    } else {
        error = "unknown port \"" + text +
                "\" (lpt1, lpt2, lpt3, 0x378, /dev/parportN, com3, /dev/ttyUSB0 or "
                "sim[:FILE][,CHIP])";
        return false;
    }
    choice = c;
    return true;
}

bool isEmulatedPrinterPort(const PortChoice& choice, const EnvironmentLookup& lookup) {
    return choice.kind == PortKind::Sim || (choice.kind == PortKind::PrinterBase &&
                                            printerPortMappedToSim(choice.portAddress, lookup));
}

std::string emulatedChipFile(const PortChoice& choice, const EnvironmentLookup& lookup) {
    switch (choice.kind) {
        case PortKind::Sim: return fileOfSimMapping(choice.simMapping);
        case PortKind::PrinterBase:
            return fileOfSimMapping(printerPortMapping(choice.portAddress, lookup));
        case PortKind::SerialCom3:
            return fileOfSimMapping(
                mappingOf(lookup, serialMappingVariable(kProgrammerSerialPort)));
        default: return {};
    }
}

bool isEmulatedPort(const PortChoice& choice, const EnvironmentLookup& lookup) {
    if (isEmulatedPrinterPort(choice, lookup)) {
        return true;
    }
    if (choice.kind == PortKind::SerialCom3) {
        const std::optional<std::string> value =
            mappingOf(lookup, serialMappingVariable(kProgrammerSerialPort));
        return value && isSimSerialMapping(*value);
    }
    return false;
}

}  // namespace burnet
