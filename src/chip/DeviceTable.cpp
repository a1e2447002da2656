// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/DeviceTable.h"

#include <cctype>
#include <string>

#include "chip/chipfile/LoadedChips.h"

namespace burnet {

namespace {

// The row of an empty table: no chip file could be read. Its sizes are
// those of the first chips, so that nothing reads past an image.
const DeviceEntry& blankRow() {
    static const ChipFacts facts{};
    static const DeviceEntry row = [] {
        DeviceEntry r{};
        r.codeWords = kClassicLayout.codeSlots;
        r.dataBytes = kClassicLayout.dataCells;
        r.shortName = "";
        r.layout = kClassicLayout;
        r.facts = &facts;
        return r;
    }();
    return row;
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

DeviceTable makeDeviceTable() {
    return builtInDevices();
}

const DeviceTable& builtInDevices() {
    return loadedChips().rows();
}

int deviceCount() {
    return static_cast<int>(builtInDevices().size());
}

const DeviceEntry& deviceRow(const DeviceTable& table, int index) {
    if (table.empty()) {
        return blankRow();
    }
    if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        return table[0];
    }
    return table[static_cast<size_t>(index)];
}

const ConfigWordFields& configWordFields(int index) {
    const DeviceTable& table = builtInDevices();
    if ((index < 0 || index > kHighestDeviceIndex) && table.size() > 1) {
        return table[1].config;
    }
    return deviceRow(table, index).config;
}

const ChipConfigWord* configWordAt(const DeviceEntry& row, uint32_t address) {
    for (const ChipConfigWord& word : row.configWords) {
        if (word.address == address) {
            return &word;
        }
    }
    return nullptr;
}

uint32_t firstConfigWordAddress(const DeviceEntry& row) {
    return row.configWords.empty() ? kConfigWordAddress : row.configWords.front().address;
}

const ImageLayout& imageLayout(int index) {
    return deviceRow(builtInDevices(), index).layout;
}

int deviceIndexByShortName(const char* text) {
    const std::string wanted = upper(text);
    const DeviceTable& table = builtInDevices();
    for (size_t i = 0; i < table.size(); ++i) {
        if (wanted == table[i].shortName) {
            return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < table.size(); ++i) {
        for (const char* alias : table[i].aliases) {
            if (wanted == upper(alias)) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

std::string deviceShortNames(const char* separator) {
    std::string text;
    for (const DeviceEntry& row : builtInDevices()) {
        text += std::string(text.empty() ? "" : separator) + row.shortName;
    }
    return text;
}

namespace {

bool lowestBitClear(uint16_t bits, uint16_t word) {
    return (word & bits & (~bits + 1)) == 0;
}

}  // namespace

bool codeMemoryProtected(const DeviceEntry& row, uint16_t configWord) {
    return lowestBitClear(row.caps.codeProtection, configWord);
}

bool dataMemoryProtected(const DeviceEntry& row, uint16_t configWord) {
    const uint16_t bits =
        row.caps.dataProtection != 0 ? row.caps.dataProtection : row.caps.codeProtection;
    return lowestBitClear(bits, configWord);
}

const char* deviceShortNameList() {
    static const std::string list = [] {
        std::string text;
        const DeviceTable& table = builtInDevices();
        for (size_t i = 0; i < table.size(); ++i) {
            if (i > 0) {
                text += i + 1 == table.size() ? " or " : ", ";
            }
            text += table[i].shortName;
        }
        return text;
    }();
    return list.c_str();
}

}  // namespace burnet
