// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program with each chip of the device list in the emulated
// socket: a program gpasm assembled for it (code to the chip's last word, ID
// words, __config, EEPROM to the last cell) loaded, written, and read back
// into an emptied image, every location the file names as the file has it.

#include <QComboBox>

#include "chip/ConfigWordRules.h"
#include "gui/GuiFixture.h"
#include "support/AssembledChips.h"
#include "support/Assembler.h"
#include "support/HexContents.h"

namespace burnet::test {
namespace {

class AssembledChipsWindowTest : public GuiTest, public ::testing::WithParamInterface<int> {
protected:
    AssembledChipsWindowTest()
        : GuiTest(static_cast<sim::ChipKind>(kAssembledChips[GetParam()].device)),
          chipInfo(kAssembledChips[GetParam()]),
          row(builtInDevices()[static_cast<size_t>(chipInfo.device)]) {}

    AssembledChip chipInfo;
    const DeviceEntry& row;
};

TEST_P(AssembledChipsWindowTest, AnAssembledProgramIsWrittenAndReadBack) {
    if (!gpasmInstalled()) {
        GTEST_SKIP() << "gpasm (package gputils) is not installed";
    }
    const std::string hexPath = settings.path() + "/prog.hex";
    ASSERT_TRUE(assembleFor(chipInfo, 0x55, hexPath));
    window->setSelectedDevice(chipInfo.device);
    window->deviceChosen();
    ASSERT_EQ(window->deviceList()->currentText(), row.name);

    script.chosenPaths.push_back(hexPath);
    click(Control::LoadButton);
    waitUntilIdle();
    EXPECT_EQ(readConfigWord(state.image, row.layout).value(), chipInfo.configWord);
    script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
    click(Control::WriteButton);
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), "Writing config complete...");
    ASSERT_FALSE(state.sessionFailed);

    for (size_t i = 0; i < row.layout.imageBytes; ++i) {
        state.image.put(i, 0);
    }
    click(Control::ReadButton);
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), "Reading config complete...");
    const HexContents program = hexContents(hexPath, row.layout);
    EXPECT_EQ(program.size(), 2 * kAssembledProgramWords + 2 * 5 + row.dataBytes);
    for (const auto& [offset, value] : program) {
        ASSERT_EQ(state.image.at(offset), value) << "image byte 0x" << std::hex << offset;
    }
    EXPECT_EQ(chip.programWord(row.codeWords - 1), 0x3442);  // retlw 0x42, the last word
}

INSTANTIATE_TEST_SUITE_P(Chips, AssembledChipsWindowTest, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("PIC") + kAssembledChips[info.param].name;
                         });

}  // namespace
}  // namespace burnet::test
