// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/DeviceId.h"
#include "chip/HexText.h"

#include <cstdio>
#include <vector>

#include "chip/ChipNames.h"
#include "chip/ChipOperations.h"
#include "chip/ChipSteps.h"
#include "chip/Questions.h"
#include "link/ProgrammerLink.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

struct KnownChip {
    uint16_t id;  // bits 5-13
    const char* name;
};

// Other 18-pin chips that fit the same socket and answer at 0x2006, each
// from its programming document; the chips served are known by their rows.
constexpr KnownChip kKnownChips[] = {
    {0x07A0, "PIC16F627"}, {0x07C0, "PIC16F628"},  // DS30034
    {0x0720, "PIC16F87"},  {0x0760, "PIC16F88"},   // DS39607
    {0x04C0, "PIC16F818"}, {0x04E0, "PIC16F819"},  // DS39603
};

// The served chip whose device ID this is; nullptr for none.
const DeviceEntry* servedChip(uint16_t id) {
    for (const DeviceEntry& row : builtInDevices()) {
        if (row.caps.deviceId != 0 && (id & row.caps.deviceIdMask) == row.caps.deviceId) {
            return &row;
        }
    }
    return nullptr;
}

// "PIC16F84A" for the row "PIC 16F84A".
std::string chipName(const DeviceEntry& row) {
    return std::string("PIC") + row.shortName;
}

constexpr uint16_t kNothingLow = 0x0000;
constexpr uint16_t kNothingHigh = 0x3FFF;

void stop(State& s, const std::string& text) {
    s.ui->messageBox(text, "Burnet Error", BoxStyle::Error, false);
    s.sessionFailed = 1;
}

}  // namespace

const char* chipNamedByDeviceId(uint16_t id) {
    static const std::vector<std::string> served = [] {
        std::vector<std::string> names;
        for (const DeviceEntry& row : builtInDevices()) {
            names.push_back(chipName(row));
        }
        return names;
    }();
    if (const DeviceEntry* row = servedChip(id)) {
        return served[static_cast<size_t>(row - builtInDevices().data())].c_str();
    }
    for (const KnownChip& chip : kKnownChips) {
        if ((id & kDeviceIdMask) == chip.id) {
            return chip.name;
        }
    }
    return nullptr;
}

bool deviceIdMatches(const DeviceEntry& row, uint16_t id) {
    return row.caps.deviceId != 0 && (id & row.caps.deviceIdMask) == row.caps.deviceId;
}

bool isServedChipDeviceId(uint16_t id) {
    return servedChip(id) != nullptr;
}

const DeviceEntry* servedChipByDeviceId(uint16_t id) {
    return servedChip(id);
}

namespace {

// "the program memory, the data EEPROM and the ID words 0x2000-0x2005"
std::string writtenParts(WrittenBeforeId written) {
    std::vector<std::string> parts;
    if (written.code) {
        parts.emplace_back("the program memory");
    }
    if (written.data) {
        parts.emplace_back("the data EEPROM");
    }
    parts.emplace_back("the ID words 0x2000-0x2005");
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return text;
}

}  // namespace

std::string wrongDeviceAdvice(uint16_t id, const DeviceEntry& selected, WrittenBeforeId written) {
    std::string parts = writtenParts(written);
    parts[0] = static_cast<char>(parts[0] - 'a' + 'A');
    const DeviceEntry* found = servedChip(id);
    const std::string chip = found ? chipName(*found) : "chip with the device ID " + hex4(id);
    const std::string row = found ? found->name : "its row";
    return "The chip is a " + chip + " (device ID " + hex4(id) + "), not a " + selected.name +
           ".\n\n" + parts +
           " have been written; the configuration word 0x2007 has not.\n\nSelect " + row +
           " and write again !!!";
}

std::string wrongDeviceLine(uint16_t id, const DeviceEntry& selected, WrittenBeforeId written) {
    const DeviceEntry* found = servedChip(id);
    const std::string chip = found ? chipName(*found) : "chip with the device ID " + hex4(id);
    return "the chip is a " + chip + " (device ID " + hex4(id) + "), not a " + selected.name +
           ": " + writtenParts(written) +
           " were written, the configuration word 0x2007 was not; write again with --device " +
           (found ? found->shortName : "?");
}

int32_t readDeviceId(State& s) {
    // Only a failure of this exchange counts, not one left from earlier work.
    const uint8_t failedBefore = s.sessionFailed;
    s.sessionFailed = 0;
    int32_t id = -1;
    enterChipProgramMode(s);
    setStatus(s, "Reading device ID...");
    showStatus(s);
    sendCommand(s, kLoadConfiguration);
    if (!s.linkTimeout) {
        sendDataWord(s, kLoadConfigurationData);
        for (uint32_t a = 0x2000; a < kDeviceIdAddress; ++a) {
            sendCommand(s, kIncrementAddress);
        }
        sendCommand(s, kReadProgramData);
        id = readDataWord(s);
        if (!s.linkTimeout) {
            leaveProgramMode(s);
        }
    }
    const bool failed = s.sessionFailed != 0 || s.linkTimeout != 0;
    s.sessionFailed = (failedBefore != 0 || failed) ? 1 : 0;
    return failed ? -1 : id;
}

bool deviceIdAllowsWork(State& s, const DeviceEntry& row, ChipWork work) {
    s.lastIdCheck = DeviceIdCheck::NotRead;
    if (row.caps.deviceId == 0) {
        return true;
    }
    return deviceIdReadAllowsWork(s, row, work, readDeviceId(s));
}

bool deviceIdReadAllowsWork(State& s, const DeviceEntry& row, ChipWork work, int32_t read) {
    s.lastIdCheck = DeviceIdCheck::NotRead;
    if (row.caps.deviceId == 0) {
        return true;
    }
    if (read < 0) {
        s.lastIdCheck = DeviceIdCheck::LinkFailed;
        s.sessionFailed = 1;
        return false;
    }
    const auto id = static_cast<uint16_t>(read);
    if (deviceIdMatches(row, id)) {
        s.lastIdCheck = DeviceIdCheck::Matched;
        return true;
    }
    const char* doing = work == ChipWork::Write ? "written" : "erased";
    if (id == kNothingLow || id == kNothingHigh) {
        s.lastIdCheck = DeviceIdCheck::NothingAnswers;
        stop(s, "No chip answers: the device ID at 0x2006 reads " + hex4(id) +
                    ".\n\nCheck that the chip sits in the socket and that the adapter is "
                    "powered and wired as set up. A " +
                    chipsWithoutDeviceId(s.devices, " or ") +
                    " has no device ID: select it in the device list.\n\nNothing has been " +
                    doing + ".");
        return false;
    }
    s.lastIdCheck = DeviceIdCheck::OtherChip;
    const char* other = chipNamedByDeviceId(id);
    const std::string who = other ? std::string("a ") + other + " (device ID " + hex4(id) + ")"
                                  : "a chip with the device ID " + hex4(id);
    const std::string found = "The chip answers as " + who + ", not as a " + row.name + ".";
    if (s.otherChip == OtherChipPolicy::Ask) {
        const BoxAnswer answer = s.ui->messageBox(
            found + "\n\n" + (work == ChipWork::Write ? "Write" : "Erase") + " it anyway ?",
            kRequestTitle, BoxStyle::OkCancelQuestion, true);
        if (answer == BoxAnswer::Ok) {
            return true;
        }
        s.sessionFailed = 1;
        return false;
    }
    if (s.otherChip == OtherChipPolicy::Proceed) {
        return true;
    }
    stop(s, found + "\n\nNothing has been " + doing + ".");
    return false;
}

}  // namespace burnet
