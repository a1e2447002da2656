// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortTable.h"

#include <strings.h>

#include "platform/SerialDeviceMapping.h"

namespace burnet {

const PortRow* portRowNamed(const char* name) {
    for (const PortRow& row : kPortTable) {
        if (::strcasecmp(row.name, name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

const PortRow& serialProgrammerRow() {
    return *portRowNamed(kProgrammerSerialPort);
}

}  // namespace burnet
