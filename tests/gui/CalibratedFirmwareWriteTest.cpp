// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program and the chips with a factory calibration, through the
// programmer board's firmware in simavr: each is in the device list, shows
// its fields (two lists on the DS41204 chips: the oscillator and the
// brown-out reset) and, after a Write, its calibration beside them; the
// Write keeps the calibration and the Read brings back every location the
// gpasm program names.

#include <QAction>
#include <QComboBox>
#include <cstdlib>

#include "chip/ConfigWordRules.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "gui/GuiFixture.h"
#include "link/SerialLinkState.h"
#include "support/Assembler.h"
#include "support/CalibratedChips.h"
#include "support/HexContents.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

class CalibratedFirmwareWriteTest : public GuiTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        if (!gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        // The calibration log goes beside the test's settings.
        ::setenv("XDG_STATE_HOME", settings.path().c_str(), 1);
        boardChip.setLineLogging(false);
        std::string error;
        ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
        state.serial = &serial;
        state.clock = &boardClock;
        GuiTest::SetUp();
    }
    void TearDown() override {
        GuiTest::TearDown();
        state.serial = nullptr;
        state.clock = &clock;
        ::unsetenv("XDG_STATE_HOME");
        for (const auto& v : boardChip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    const CalibratedChip chipInfo = kCalibratedChips[GetParam()];
    const int device = deviceIndexByShortName(chipInfo.name);
    const DeviceEntry& row = builtInDevices()[static_cast<size_t>(device)];
    sim::EmulatedChip boardChip{static_cast<sim::ChipKind>(device)};
    rig::SimavrBoard board{boardChip};
    rig::BoardClock boardClock{board};
    SerialLinkState serial{rig::boardSerialOpener(board, rig::OpenReset::None)};
};

TEST_P(CalibratedFirmwareWriteTest, ListedShownWrittenWithItsCalibrationAndReadBack) {
    const std::string hexPath = settings.path() + "/prog.hex";
    ASSERT_TRUE(assembleCalibrated(chipInfo, 0x55, hexPath));
    EXPECT_EQ(window->deviceList()->itemText(device), QString("PIC ") + chipInfo.name);
    window->menuAction(kCmdPortCom1)->trigger();
    window->setSelectedDevice(device);
    window->deviceChosen();

    // The fields: the oscillator's list, a box for each flag; the DS41204
    // chips' second list below the first.
    FieldRow* fields = window->fieldRow();
    QComboBox* osc = fields->findChild<QComboBox*>("field-osc");
    ASSERT_NE(osc, nullptr);
    EXPECT_EQ(osc->count(), 8);
    for (const char* flag : {"field-wdte", "field-pwrte", "field-mclre", "field-cp", "field-cpd"}) {
        EXPECT_NE(fields->findChild<QWidget*>(flag), nullptr) << flag;
    }
    if (chipInfo.word >= 0) {
        QComboBox* boren = fields->findChild<QComboBox*>("field-boren");
        ASSERT_NE(boren, nullptr);
        EXPECT_FALSE(boren->geometry().intersects(osc->geometry()));
        EXPECT_NE(fields->findChild<QWidget*>("field-ieso"), nullptr);
        EXPECT_NE(fields->findChild<QWidget*>("field-fcmen"), nullptr);
    }
    EXPECT_EQ(fields->calibrationText(), "");

    script.chosenPaths.push_back(hexPath);
    click(Control::LoadButton);
    waitUntilIdle();
    script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
    click(Control::WriteButton);
    waitUntilIdle();
    EXPECT_EQ(script.boxTexts().size(), 1u);  // the question only: no error box
    ASSERT_FALSE(state.sessionFailed);
    char shown[48];
    if (chipInfo.osccal >= 0) {
        EXPECT_EQ(boardChip.programWord(row.codeWords - 1), chipInfo.osccal);
        EXPECT_EQ(boardChip.configWord(0x2007) & 0x3000, chipInfo.bg);
        std::snprintf(shown, sizeof shown, "OSCCAL 0x%04X BG 0x%04X", chipInfo.osccal, chipInfo.bg);
    } else {
        EXPECT_EQ(boardChip.calibrationWord(), chipInfo.word);
        std::snprintf(shown, sizeof shown, "CAL 0x%04X", chipInfo.word);
    }
    EXPECT_EQ(fields->calibrationText().toStdString(), shown);

    for (size_t i = 0; i < row.layout.imageBytes; ++i) {
        state.image.put(i, 0);
    }
    click(Control::ReadButton);
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), "Reading config complete...");
    const size_t config = row.layout.configOffset(0x2007);
    for (const auto& [offset, value] : hexContents(hexPath, row.layout)) {
        const uint8_t own = offset == config && chipInfo.bg >= 0 ? 0x30 : 0x00;
        ASSERT_EQ(state.image.at(offset) & ~own, value & ~own)
            << "image byte 0x" << std::hex << offset;
    }
    EXPECT_EQ(fields->calibrationText().toStdString(), shown);
}

INSTANTIATE_TEST_SUITE_P(Chips, CalibratedFirmwareWriteTest,
                         ::testing::Range(0, static_cast<int>(std::size(kCalibratedChips))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("PIC") + kCalibratedChips[info.param].name;
                         });

}  // namespace
}  // namespace burnet::test
