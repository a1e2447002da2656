// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chips of the device table as the program's texts name them, so that
// every list of chips follows the table.

#include <string>

#include "chip/DeviceTable.h"

namespace burnet {

// The rows of the chip files (builtInDevices).
const DeviceTable& servedDevices();

// "16F84A" for the row "PIC 16F84A".
std::string chipShortName(const DeviceEntry& row);
// "PIC16F84A" for the row "PIC 16F84A".
std::string chipPartName(const DeviceEntry& row);

enum class ChipNameForm { Short, Part };

// The table's chips in its order, "a, b, c" then last before the final one:
// chipList(table, ChipNameForm::Part, " and ") is "PIC16C84, PIC16F84, ... and
// PIC16F84A"; chipList(table, ChipNameForm::Short, "|", "|") is "16C84|...".
std::string chipList(const DeviceTable& table, ChipNameForm form, const std::string& last,
                     const std::string& between = ", ");

// The same over the rows without a device ID ("PIC16C84, PIC16F84 or PIC16F83").
std::string chipsWithoutDeviceId(const DeviceTable& table, const std::string& last);

// The row index of a short name or alias in any case ("16f84a"); -1 for
// none.
int deviceIndexOfShortName(const DeviceTable& table, const std::string& name);

}  // namespace burnet
