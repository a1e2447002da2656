// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/WrittenSoFar.h"

#include <cstdio>

namespace burnet {

namespace {

// The operations that change the chip, by the status text they begin with.
struct Changing {
    const char* text;
    const char* memory;  // nullptr: the erase
    const char* unit;
    uint32_t firstAddress;
};
constexpr Changing kChanging[] = {
    {"Chip erase procedure", nullptr, nullptr, 0},
    {"Writing Buffer into Code Mem...", "program memory", "words", 0},
    {"Writing Buffer to Data Area...", "data memory", "cells", kCellAddressBase},
    {"Writing Configmem from Buffer...", "configuration memory", "words", kConfigFirst},
};

// Cells and configuration words from the chip's own bases.
uint32_t firstAddress(const Changing& c, const ImageLayout& layout) {
    if (c.firstAddress == kCellAddressBase) {
        return layout.cellBase;
    }
    return c.firstAddress == kConfigFirst ? layout.configBase : c.firstAddress;
}

const Changing* changing(const OperationProgress& operation) {
    for (const Changing& c : kChanging) {
        if (operation.text == c.text) {
            return &c;
        }
    }
    return nullptr;
}

std::string line(const OperationProgress& op, const Changing& c, const ImageLayout& layout) {
    char text[160];
    if (c.memory == nullptr) {
        return op.complete ? "The chip was erased." : "The chip erase was cut short.";
    }
    if (op.complete) {
        std::snprintf(text, sizeof text, "The %s was written (%u %s).", c.memory,
                      static_cast<unsigned>(op.total), c.unit);
    } else if (op.done == 0) {
        std::snprintf(text, sizeof text, "Nothing of the %s was written.", c.memory);
    } else {
        std::snprintf(text, sizeof text,
                      "The %s was written up to 0x%04X (%u of %u %s); the rest was not.", c.memory,
                      static_cast<unsigned>(firstAddress(c, layout) + op.done - 1),
                      static_cast<unsigned>(op.done), static_cast<unsigned>(op.total), c.unit);
    }
    return text;
}

}  // namespace

std::string writtenSoFar(const std::vector<OperationProgress>& operations,
                         const ImageLayout& layout) {
    std::string text;
    for (const OperationProgress& op : operations) {
        if (const Changing* c = changing(op)) {
            if (!text.empty()) {
                text += '\n';
            }
            text += line(op, *c, layout);
        }
    }
    if (text.empty()) {
        return "Nothing had been written to the chip.";
    }
    if (chipLeftUnfinished(operations)) {
        text += "\nThe chip does not hold the buffer: write it again before use.";
    }
    return text;
}

bool chipLeftUnfinished(const std::vector<OperationProgress>& operations) {
    for (const OperationProgress& op : operations) {
        if (changing(op) != nullptr && !op.complete) {
            return true;
        }
    }
    return false;
}

}  // namespace burnet
