// SPDX-License-Identifier: GPL-3.0-or-later
// Every chip profile is whole: its layout fits the image and keeps its areas
// apart, its configuration fields do not overlap and its controls name them,
// its sync sets every control once, its short name is its own; and a word
// normalised for it stays what it is, its fields' values read back as set.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "chip/ConfigWordRules.h"
#include "chip/DeviceTable.h"

namespace burnet {
namespace {

TEST(Profiles, EveryRowIsWhole) {
    std::set<std::string> names;
    for (int device = 0; device <= kHighestDeviceIndex; ++device) {
        const DeviceEntry& row = builtInDevices()[static_cast<size_t>(device)];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.shortName).second);
        EXPECT_EQ(std::string("PIC ") + row.shortName, row.name);
        EXPECT_EQ(deviceIndexByShortName(row.shortName), device);

        const ImageLayout& l = row.layout;
        EXPECT_LE(row.codeWords, l.codeSlots);
        EXPECT_EQ(row.dataBytes, l.dataCells);
        EXPECT_LE(l.codeOffset(l.codeSlots), l.configArea);
        EXPECT_LE(l.configOffset(l.configEnd()), l.dataArea);
        EXPECT_LE(l.chipBytes(), l.imageBytes);
        EXPECT_LE(l.imageBytes, MemoryImage::size());

        ASSERT_NE(row.facts, nullptr);
        EXPECT_EQ(row.facts->deviceId, row.caps.deviceId);
        EXPECT_EQ(std::string(row.facts->chip), std::string("PIC") + row.shortName);

        uint16_t held = 0;
        for (const ConfigField& field : row.config.fields) {
            EXPECT_EQ(held & field.mask, 0) << field.name;
            held = static_cast<uint16_t>(held | field.mask);
            EXPECT_EQ(field.clickMask & ~field.mask, 0) << field.name;
            EXPECT_NE(field.clickMask, 0) << field.name;
            for (const FieldValue& value : field.values) {
                EXPECT_EQ(value.bits & ~field.mask, 0) << value.name;
            }
        }
        EXPECT_EQ(held & ~row.caps.configImplemented, 0);
        EXPECT_EQ(row.caps.codeProtection & ~held, 0);
        EXPECT_EQ(row.caps.dataProtection & ~held, 0);

        std::set<int> synced;
        for (const uint8_t control : row.config.syncOrder) {
            EXPECT_TRUE(synced.insert(control).second);
            EXPECT_LT(control, row.config.controls.size());
        }
        EXPECT_EQ(synced.size(), row.config.controls.size());
        for (const FieldControl& c : row.config.controls) {
            ASSERT_LT(c.field, row.config.fields.size());
            const ConfigField& field = row.config.fields[c.field];
            EXPECT_TRUE(field.isChoice() ? c.value < field.values.size() : c.value == 0);
        }
    }
}

// Each control clicked on every device: the word then shows the control as
// set, and normalising it again changes nothing.
TEST(Profiles, EachControlReadsBackAsItWasSet) {
    for (int device = 0; device <= kHighestDeviceIndex; ++device) {
        const ConfigWordFields& config = configWordFields(device);
        SCOPED_TRACE(device);
        for (const ConfigWord start : {ConfigWord{0x3F, 0xFF}, ConfigWord{0x00, 0x00}}) {
            for (int control = 0; control < fuseControlCount(device); ++control) {
                for (const bool checked : {true, false}) {
                    if (isRadio(device, control) && !checked) {
                        continue;
                    }
                    const ConfigWord word = normaliseConfigWord(
                        device, applyFuseClick(device, normaliseConfigWord(device, start), control,
                                               checked));
                    EXPECT_EQ(normaliseConfigWord(device, word), word);
                    EXPECT_EQ(fuseShownChecked(device, word, control), checked)
                        << config.fields[config.controls[static_cast<size_t>(control)].field].name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace burnet
