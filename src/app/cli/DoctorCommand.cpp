// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/DoctorCommand.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/AccessCheck.h"
#include "app/cli/BoardCommands.h"
#include "app/cli/CommandContext.h"
#include "app/cli/PortsReport.h"
#include "chip/ChipOperations.h"
#include "chip/DeviceId.h"
#include "hwtest/BoardAsk.h"
#include "link/BoardLines.h"
#include "link/SerialLink.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/TermiosSerialDevice.h"

extern char** environ;

namespace burnet::cli {

namespace {

// Long enough for a board that the opening resets: the old Nano's
// bootloader and the firmware's announcement.
constexpr uint32_t kAskMs = 5000;

struct Found {
    std::string device;
    BoardIdentity board;
    bool resetByOpening = false;
    BoardSupplyReport supplies;
};

void say(CommandContext& c, const std::string& line) {
    std::fprintf(c.io.out, "%s\n", line.c_str());
    std::fflush(c.io.out);
}

// The devices to try: the one com3 maps to, then the USB serial devices.
std::vector<std::string> candidates(const PortEnvironment& env) {
    std::vector<std::string> devices;
    const std::string com3 =
        serialDevicePath(kProgrammerSerialPort, serialMapping(kProgrammerSerialPort));
    if (!com3.empty() && !isSimSerialMapping(serialMapping(kProgrammerSerialPort))) {
        devices.push_back(com3);
    }
    for (const std::string& device : serialDevices(env.devRoot)) {
        const bool usb = device.find("ttyUSB") != std::string::npos ||
                         device.find("ttyACM") != std::string::npos;
        if (usb && std::find(devices.begin(), devices.end(), device) == devices.end()) {
            devices.push_back(device);
        }
    }
    return devices;
}

// Tries one device; a line for each problem on the way.
std::optional<Found> tryDevice(CommandContext& c, const std::string& device, int& problems) {
    SerialOpenFailure failure;
    std::unique_ptr<TermiosSerialDevice> port = TermiosSerialDevice::open(device, failure);
    if (!port) {
        ++problems;
        if (failure.inUse) {
            say(c, "problem: " + device + " is " + kSerialPortInUse +
                       "; fix: close that program (a serial monitor, the Arduino IDE)");
        } else if (failure.reason.find("ermission") != std::string::npos) {
            say(c, "problem: " + device + ": " + failure.reason +
                       "; fix: sudo adduser $USER dialout, then log in again");
        } else {
            say(c, "problem: " + device + ": " + failure.reason);
        }
        return std::nullopt;
    }
    if (!port->setImmediateReads() || !port->setLineParameters()) {
        ++problems;
        say(c, "problem: " + device + " cannot be set to 19200 baud 8N1");
        return std::nullopt;
    }
    SteadyClock clock;
    bool announced = false;
    const std::optional<BoardIdentity> board = askBoard(*port, clock, kAskMs, &announced);
    if (!board) {
        say(c, device + ": no programmer board answers");
        return std::nullopt;
    }
    return Found{device, *board, announced,
                 askBoardSupplies(*port, clock, board->protocolVersion >= kCheckedProtocol)};
}

// "13V 9V LVP" as the person reads it.
std::string vppModesText(const std::string& modes) {
    std::string text;
    size_t from = 0;
    while (from < modes.size()) {
        size_t end = modes.find(' ', from);
        end = end == std::string::npos ? modes.size() : end;
        const std::string mode = modes.substr(from, end - from);
        text += text.empty() ? "" : ", ";
        text += mode == "LVP"                           ? "low-voltage programming"
                : mode.size() > 1 && mode.back() == 'V' ? mode.substr(0, mode.size() - 1) + " V"
                                                        : mode;
        from = end + 1;
    }
    return text;
}

void sayBoardSupplies(CommandContext& c, const Found& found, int& problems) {
    say(c, "VPP modes: " + (found.supplies.vppModes.empty()
                                ? std::string("13 V (the firmware names no others)")
                                : vppModesText(found.supplies.vppModes)));
    if (found.supplies.usbMv < 0) {
        return;
    }
    char volts[16];
    std::snprintf(volts, sizeof volts, "%d.%02d V", found.supplies.usbMv / 1000,
                  found.supplies.usbMv % 1000 / 10);
    if (found.supplies.usbMv < kUsbPinMinMv) {
        ++problems;
        say(c, std::string("problem: the board measures ") + volts +
                   " on the Nano's 5V pin, below what a USB port of 4.75 V gives; fix: plug it "
                   "into a powered hub or another USB port");
    } else {
        say(c, std::string("USB: the board measures ") + volts + " on the Nano's 5V pin");
    }
}

// Reads the configuration memory through the board: the device ID of a
// 16F84A, a configuration word, or blank words.
void checkChip(CommandContext& c, const Found& found, int& problems) {
    SteadyClock clock;
    PortBank ports{[](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; }};
    SerialLinkState serial{fixedTermiosSerialOpener(found.device)};
    State s{clock, ports, c.ui};
    s.portAddress = 3;
    s.serial = &serial;
    readConfig(s);
    closeSerialPort(s);
    if (s.sessionFailed) {
        ++problems;
        say(c,
            "problem: the chip could not be read through the board; fix: check the "
            "board's wiring to the socket (burnet-cli hwtest lists the lines)");
        return;
    }
    const uint32_t id = s.image.word(configOffset(kDeviceIdAddress));
    const uint32_t config = s.image.word(configOffset(0x2007));
    char text[160];
    if (const DeviceEntry* served = servedChipByDeviceId(static_cast<uint16_t>(id))) {
        std::snprintf(text, sizeof text,
                      "chip: a PIC%s answers (device ID 0x%04X, configuration word 0x%04X)",
                      served->shortName, id, config);
        say(c, text);
    } else if (config == 0x3FFF && id == 0x3FFF) {
        ++problems;
        say(c,
            "problem: the configuration memory reads 0x3FFF: no chip in the socket, or a "
            "blank one; fix: put the chip in, pin 1 towards the lever");
    } else if (config == 0 && id == 0) {
        ++problems;
        say(c,
            "problem: the configuration memory reads 0x0000: the data line is held low; "
            "fix: check the chip's orientation and the 10 k pull-up on RB7");
    } else {
        std::snprintf(text, sizeof text, "chip: a chip answers (configuration word 0x%04X)",
                      config);
        say(c, text);
    }
}

}  // namespace

int runDoctorCommand(CommandContext& c) {
    PortEnvironment env = systemPortEnvironment();
    if (c.io.lookup) {
        env.lookup = c.io.lookup;
    }
    std::fputs((portsReport(env, portMappingsOf(c.io.environment ? c.io.environment : environ)) +
                accessReport(accessFactsOfThisProcess(env)))
                   .c_str(),
               c.io.out);
    say(c, "\nThe programmer board:");
    int problems = 0;
    std::optional<Found> found;
    for (const std::string& device : candidates(env)) {
        found = tryDevice(c, device, problems);
        if (found) {
            break;
        }
    }
    if (!found) {
        say(c,
            "problem: no programmer board answers on any serial device; fix: plug it in "
            "and put the firmware on it (burnet-cli board flash DEVICE)");
        return kExitFailed;
    }
    say(c, found->device + ": " + found->board.name + " firmware " + found->board.firmwareVersion +
               " (protocol " + std::to_string(found->board.protocolVersion) + ")");
    if (versionOlder(found->board.firmwareVersion, installedFirmwareVersion())) {
        ++problems;
        say(c, std::string("problem: the firmware is older than the installed ") +
                   installedFirmwareVersion() + "; fix: burnet-cli board flash " + found->device);
    }
    if (found->resetByOpening) {
        say(c,
            "note: opening the port resets the board (DTR); the first operation of a session "
            "waits for it, about 2 s; 10 uF from RESET to GND keeps the reset off");
    } else {
        say(c, "opening the port does not reset the board");
    }
    if (serialMapping(kProgrammerSerialPort).empty() ||
        serialDevicePath(kProgrammerSerialPort, serialMapping(kProgrammerSerialPort)) !=
            found->device) {
        ++problems;
        say(c, "problem: com3 does not lead to " + found->device + "; fix: export BURNET_COM3=" +
                   found->device + " (or --port " + found->device + ")");
    }
    sayBoardSupplies(c, *found, problems);
    checkChip(c, *found, problems);
    say(c, problems == 0 ? "no problems found" : std::to_string(problems) + " problem(s) found");
    return problems == 0 ? kExitDone : kExitFailed;
}

}  // namespace burnet::cli
