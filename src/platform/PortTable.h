// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ports a programmer can sit on, one row each: the three printer ports by
// base address, the serial programmer's port numbers and the emulated adapter.
// The Port menu's commands 23 to 29 and the options' port index reach the
// first seven rows, in order; "--port" names reach them by name.

#include <cstdint>

namespace burnet {

enum class PortRowKind {
    PrinterPort,       // the adapter on a printer port: number is its base address
    SerialProgrammer,  // the intelligent programmer: number is a serial port number
    EmulatedAdapter,   // the emulated adapter and chip, reached as a printer port
};

struct PortRow {
    const char* name;  // "lpt1", "com3", "sim"
    uint32_t number;   // what portAddress becomes when the row is selected
    PortRowKind kind;
};

inline constexpr PortRow kPortTable[] = {
    {"lpt1", 0x378, PortRowKind::PrinterPort},  {"lpt2", 0x278, PortRowKind::PrinterPort},
    {"lpt3", 0x3BC, PortRowKind::PrinterPort},  {"com1", 1, PortRowKind::SerialProgrammer},
    {"com2", 2, PortRowKind::SerialProgrammer}, {"com3", 3, PortRowKind::SerialProgrammer},
    {"com4", 4, PortRowKind::SerialProgrammer}, {"sim", 0x278, PortRowKind::EmulatedAdapter},
};

// The rows an options port index (0 to 6) and the Port menu reach.
inline constexpr int kIndexedPortRows = 7;

// The row at an options port index; nullptr outside the indexed rows.
inline const PortRow* portRowForIndex(int portIndex) {
    return portIndex >= 0 && portIndex < kIndexedPortRows ? &kPortTable[portIndex] : nullptr;
}

// The row of that name, compared without case; nullptr when none has it.
const PortRow* portRowNamed(const char* name);

// The row the serial programmer is reached through by name ("com3").
const PortRow& serialProgrammerRow();

}  // namespace burnet
