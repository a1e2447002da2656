// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated chip's kinds are places in the device list read from the
// chip files: each named kind is still the chip of its name there (a
// reordered chip file would move them), and every chip of the list is a
// kind.

#include <gtest/gtest.h>

#include <string>

#include "sim/EmulatedChip.h"

namespace burnet::sim {
namespace {

TEST(ChipKinds, EachNamedKindIsTheChipOfItsNameInTheList) {
    const struct {
        ChipKind kind;
        const char* name;
    } named[] = {
        {ChipKind::PIC16C84, "16C84"},     {ChipKind::PIC16F84, "16F84"},
        {ChipKind::PIC16F83, "16F83"},     {ChipKind::PIC16F84A, "16F84A"},
        {ChipKind::PIC16F627A, "16F627A"}, {ChipKind::PIC16F628A, "16F628A"},
        {ChipKind::PIC16F648A, "16F648A"},
    };
    for (const auto& n : named) {
        EXPECT_EQ(std::string(chipName(n.kind)), n.name);
        EXPECT_EQ(std::string(chipFacts(n.kind).chip), std::string("PIC") + n.name);
    }
    EXPECT_EQ(chipKinds().size(), builtInDevices().size());
}

}  // namespace
}  // namespace burnet::sim
