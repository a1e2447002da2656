// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One [[chip]] table of a chip file made into a device-list row, with the
// storage the row points into; every value checked, each fault with its
// line.

#include <deque>
#include <string>
#include <vector>

#include "chip/DeviceTable.h"
#include "chip/families/EnhancedChips.h"
#include "datafile/DataTree.h"

namespace burnet {

// What one configuration word's fields, controls and sync point into.
struct ConfigWordStore {
    std::vector<std::vector<FieldValue>> values;
    std::vector<ConfigField> fields;
    std::vector<FieldControl> controls;
    std::vector<uint8_t> syncOrder;
};

struct ChipStanza {
    DeviceEntry row{};
    ChipFacts facts{};
    EnhancedChip enhanced{};
    DataValue table;       // the stanza as read, after its "like" (for a chip like this one)
    std::string partName;  // "PIC16F84A"
    std::deque<std::string> texts;
    std::vector<const char*> aliases;
    std::deque<ConfigWordStore> wordStores;  // one per configuration word
    std::vector<ChipConfigWord> configWords;
    std::vector<EraseStep> chipErase, programErase, dataErase;
};

struct StanzaFault {
    int line;
    std::string what;
};

// Fills stanza from table (its "like" already merged in); false with the
// faults when a value is missing or wrong.
bool readChipStanza(const DataValue& table, ChipStanza& stanza, std::vector<StanzaFault>& faults);

}  // namespace burnet
