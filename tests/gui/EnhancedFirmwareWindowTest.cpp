// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's Write and Read of a PIC16F1847 program gpasm
// assembled (code to the last word, both configuration words, the user IDs,
// data cells), through the programmer board's firmware in simavr on the
// board's own time, by the "MCHP" key and at 9 V: the board programs the
// chip in its row frames, the program reads back into an emptied image as
// the file has it, and the calibration words are the chip's before and after.
// The emulated chip records a VPP above its 9 V as a violation.

#include <QAction>
#include <QComboBox>
#include <cstdio>
#include <cstdlib>

#include "chip/families/EnhancedChips.h"
#include "chip/families/EnhancedImageMap.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "gui/GuiFixture.h"
#include "link/SerialLinkState.h"
#include "sim/families/EnhancedChip.h"
#include "support/Assembler.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

const EnhancedChip& the16F1847() {
    return *findEnhancedChip("16F1847");
}

class EnhancedFirmwareWindowTest : public GuiTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (!gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        boardChip.setLineLogging(false);
        std::string error;
        ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
        state.serial = &serial;
        state.clock = &boardClock;
        GuiTest::SetUp();
    }
    void TearDown() override {
        GuiTest::TearDown();
        state.serial = nullptr;  // the test's link goes before the programmer
        state.clock = &clock;
        for (const auto& v : boardChip.violations()) {
            ADD_FAILURE() << "violation at " << v.ns << " ns: " << v.what;
        }
    }

    const DeviceEntry& row = *enhancedRow(the16F1847());
    const int device = deviceIndexByShortName("16F1847");
    sim::EmulatedChip boardChip{the16F1847()};
    rig::SimavrBoard board{boardChip};
    rig::BoardClock boardClock{board};
    SerialLinkState serial{rig::boardSerialOpener(board, rig::OpenReset::None)};
};

TEST_P(EnhancedFirmwareWindowTest, AnAssembledProgramIsWrittenAndReadBackThroughTheBoard) {
    const bool byKey = GetParam();
    const std::string hexPath = settings.path() + "/prog.hex";
    const std::string assemble = "gpasm -q -p p16f1847 -a inhx32 -D VALUE=0x5A -o '" + hexPath +
                                 "' '" BURNET_SUPPORT_FIXTURES "/enhanced.asm'";
    ASSERT_EQ(std::system(assemble.c_str()), 0);
    ASSERT_NE(boardChip.enhanced(), nullptr);
    sim::EnhancedChipModel& model = *boardChip.enhanced();
    const uint16_t calibration[] = {model.calibrationWord(0), model.calibrationWord(1)};

    window->menuAction(kCmdPortCom1)->trigger();
    ASSERT_EQ(state.portAddress, 1u);
    window->setSelectedDevice(device);
    window->deviceChosen();
    ASSERT_EQ(window->deviceList()->currentText(), "PIC 16F1847");
    state.lowVoltage = byKey;
    script.chosenPaths.push_back(hexPath);
    click(Control::LoadButton);
    waitUntilIdle();
    const EnhancedImage wanted = enhancedImageOf(state.image, row.layout, the16F1847());
    ASSERT_EQ(wanted.program[0x1FFF], 0x345A);  // retlw VALUE, the last word

    script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
    click(Control::WriteButton);
    waitUntilIdle();
    EXPECT_EQ(script.boxTexts().size(), 1u);  // the question only: no error box
    ASSERT_FALSE(state.sessionFailed) << window->statusText().toStdString();
    EXPECT_EQ(window->statusText(), "Write complete.");
    EXPECT_EQ(model.programWord(0x1FFF), 0x345A);
    EXPECT_EQ(model.configWord(0x8007), wanted.config1);
    EXPECT_FALSE(model.inProgrammingMode());
    char shown[32];
    std::snprintf(shown, sizeof shown, "CAL 0x%04X 0x%04X", calibration[0], calibration[1]);
    EXPECT_EQ(window->fieldRow()->calibrationText().toStdString(), shown);

    for (size_t i = 0; i < row.layout.imageBytes; ++i) {
        state.image.put(i, 0);
    }
    click(Control::ReadButton);
    waitUntilIdle();
    ASSERT_FALSE(state.sessionFailed) << window->statusText().toStdString();
    EXPECT_EQ(window->statusText(), "Read complete.");
    const EnhancedImage read = enhancedImageOf(state.image, row.layout, the16F1847());
    EXPECT_EQ(read.program, wanted.program);
    EXPECT_EQ(read.ids, wanted.ids);
    EXPECT_EQ(read.config1, wanted.config1);
    EXPECT_EQ(read.config2, wanted.config2);
    EXPECT_EQ(read.data, wanted.data);

    EXPECT_EQ(model.calibrationWord(0), calibration[0]);
    EXPECT_EQ(model.calibrationWord(1), calibration[1]);
    EXPECT_EQ(window->fieldRow()->calibrationText().toStdString(), shown);
}

INSTANTIATE_TEST_SUITE_P(Chips, EnhancedFirmwareWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ByTheKey" : "At9V");
                         });

}  // namespace
}  // namespace burnet::test
