// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "chip/ChipFacts.h"
#include "chip/DeviceTable.h"

namespace burnet {

const ChipFacts& chipFactsNamed(const char* part) {
    for (const DeviceEntry& row : builtInDevices()) {
        if (row.facts != nullptr && std::string(row.facts->chip) == part) {
            return *row.facts;
        }
    }
    static const ChipFacts none{};
    return none;
}

const ChipFacts& kF84Facts = chipFactsNamed("PIC16F84");

}  // namespace burnet
