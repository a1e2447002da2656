// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device ID at 0x2006, for the chips that have one (16F84A, 16F62xA): read
// before a Write or an Erase touches such a chip, so that nothing is written
// to an empty socket, a miswired adapter or another chip.

#include <cstdint>
#include <string>

#include "chip/State.h"

namespace burnet {

// The chip a device ID names (bits 0-4, the revision, ignored); nullptr for
// an ID this program does not know.
const char* chipNamedByDeviceId(uint16_t id);

// Whether the word read at 0x2006 is the device ID a row expects.
bool deviceIdMatches(const DeviceEntry& row, uint16_t id);
// Whether the word is the device ID of a chip the device list has, and its row.
bool isServedChipDeviceId(uint16_t id);
const DeviceEntry* servedChipByDeviceId(uint16_t id);

// What a Write of a chip without a device ID has left in the chip when it
// meets a served chip's ID at 0x2006: the stages before the configuration stage,
// and that stage's ID words up to 0x2005, not the configuration word.
struct WrittenBeforeId {
    bool code = false;
    bool data = false;
};

// What a Write reports when it finds a served chip's ID at 0x2006 while a
// chip without one (selected) is chosen: the box, worded as the program's
// other boxes, and the one line of the command-line tool.
std::string wrongDeviceAdvice(uint16_t id, const DeviceEntry& selected, WrittenBeforeId written);
std::string wrongDeviceLine(uint16_t id, const DeviceEntry& selected, WrittenBeforeId written);

// Reads 0x2006 in a programming-mode exchange of its own; -1 when the link
// failed (its own box has been shown).
int32_t readDeviceId(State& s);

enum class ChipWork { Write, Erase };

// For a row with a device ID: reads it and says whether the work may go on.
// Nothing there (0x0000 or 0x3FFF) stops with a box; another chip's ID stops
// or asks, as s.otherChip says. A row without a device ID reads nothing and
// always goes on. When it stops, sessionFailed is set.
bool deviceIdAllowsWork(State& s, const DeviceEntry& row, ChipWork work);

// The same for a device ID already read by the caller (-1: the link failed
// before it could be read).
bool deviceIdReadAllowsWork(State& s, const DeviceEntry& row, ChipWork work, int32_t read);

}  // namespace burnet
