// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/families/FamilyModel.h"

#include "chip/families/ChipFamily.h"

namespace burnet::sim {

namespace {

constexpr FamilyModel kModels[] = {
    {"PIC16F8X", true, false, false, false},
    {"PIC16F62xA", false, true, false, false},
    {"PIC12F675", false, true, false, true},
    {"PIC16F6XX", false, true, true, false},
    // The row family's rules are its own (RowCycles.cpp), from its chip file.
    {"Rows", false, false, false, false},
};

}  // namespace

const FamilyModel* familyModelOf(const DeviceEntry& chip) {
    if (chip.family == nullptr) {
        return nullptr;
    }
    for (const FamilyModel& model : kModels) {
        if (std::string(model.family) == chip.family->name) {
            return &model;
        }
    }
    return nullptr;
}

}  // namespace burnet::sim
