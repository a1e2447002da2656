// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program with an emulated PIC16F1847 in the socket: the chip in
// the device list, an INHX32 program loaded, written by the key, and read
// back into an emptied image with both configuration words, the user IDs,
// the data cells and the calibration words the chip holds, shown in the field
// row beside both words' fields; Verify by the family's read; an Erase that
// keeps the calibration words.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <cstdio>

#include "chip/VerifySession.h"
#include "chip/families/EnhancedChips.h"
#include "gui/GuiFixture.h"
#include "sim/families/EnhancedChip.h"
#include "ui/Commands.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

int indexOf(const char* shortName) {
    return deviceIndexByShortName(shortName);
}

class EnhancedWindowTest : public GuiTest {
protected:
    EnhancedWindowTest()
        : GuiTest(static_cast<sim::ChipKind>(indexOf("16F1847"))),
          row(builtInDevices()[static_cast<size_t>(indexOf("16F1847"))]) {}

    const DeviceEntry& row;
};

TEST_F(EnhancedWindowTest, A16F1847ProgramIsWrittenAndReadBackByTheKey) {
    ASSERT_NE(chip.enhanced(), nullptr);
    window->setSelectedDevice(indexOf("16F1847"));
    window->deviceChosen();
    ASSERT_EQ(window->deviceList()->currentText(), "PIC 16F1847");
    state.lowVoltage = true;

    // Words 0-1 and 0x1FFF, user ID 0, configuration words 0x3FA4 and
    // 0x3FFF, data cells 0 and 0xFF.
    const std::string hexPath = settings.path() + "/prog.hex";
    writeBytes(hexPath,
               ":04000000341267054A\n:023FFE00563437\n:020000040001F9\n:02000000BC0A38\n"
               ":04000E00A43FFF3FCD\n:02E000005A00C4\n:02E1FE00A5007A\n:00000001FF\n");
    script.chosenPaths.push_back(hexPath);
    click(Control::LoadButton);
    waitUntilIdle();
    const ImageLayout& l = row.layout;
    ASSERT_EQ(state.image.word(l.codeOffset(0x1FFF)), 0x3456);
    // The calibration words are shown once the chip has been asked for them.
    FieldRow* fields = window->fieldRow();
    EXPECT_EQ(fields->calibrationText(), "");
    char calibration[32];
    std::snprintf(calibration, sizeof calibration, "CAL 0x%04X 0x%04X",
                  row.enhanced->emulatedCalibration1, row.enhanced->emulatedCalibration2);
    script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
    click(Control::WriteButton);
    waitUntilIdle();
    ASSERT_FALSE(state.sessionFailed) << window->statusText().toStdString();
    EXPECT_EQ(window->statusText(), "Write complete.");
    EXPECT_EQ(fields->calibrationText().toStdString(), calibration);
    sim::EnhancedChipModel& model = *chip.enhanced();
    EXPECT_EQ(model.programWord(1), 0x0567);
    EXPECT_EQ(model.programWord(0x1FFF), 0x3456);
    EXPECT_EQ(model.configWord(0x8007), 0x3FA4);
    EXPECT_EQ(model.dataCell(255), 0xA5);
    EXPECT_FALSE(chip.enhanced()->inProgrammingMode());

    for (size_t i = 0; i < l.imageBytes; ++i) {
        state.image.put(i, 0);
    }
    click(Control::ReadButton);
    waitUntilIdle();
    ASSERT_FALSE(state.sessionFailed) << window->statusText().toStdString();
    EXPECT_EQ(window->statusText(), "Read complete.");
    EXPECT_EQ(state.image.word(l.codeOffset(0)), 0x1234);
    EXPECT_EQ(state.image.word(l.codeOffset(0x1FFF)), 0x3456);
    EXPECT_EQ(state.image.word(l.codeOffset(2)), model.programWord(2));
    EXPECT_EQ(state.image.word(l.configOffset(0x8000)), 0x0ABC);
    EXPECT_EQ(state.image.word(l.configOffset(0x8006)) & 0x3FE0, 0x1480);
    EXPECT_EQ(state.image.word(l.configOffset(0x8007)), 0x3FA4);
    EXPECT_EQ(state.image.word(l.configOffset(0x8008)) & 0x3713, 0x3713);
    EXPECT_EQ(state.image.word(l.configOffset(0x8009)), row.enhanced->emulatedCalibration1);
    EXPECT_EQ(state.image.word(l.configOffset(0x800A)), row.enhanced->emulatedCalibration2);
    EXPECT_EQ(state.image.at(l.dataOffset(0)), 0x5A);
    EXPECT_EQ(state.image.at(l.dataOffset(255)), 0xA5);

    // The field row: both words' fields as read, the calibration words
    // read-only beside them.
    ASSERT_TRUE(fields->isVisible());
    auto* osc = fields->findChild<QComboBox*>("field-osc");
    auto* wrt = fields->findChild<QComboBox*>("field-wrt");
    auto* pwrte = fields->findChild<QAbstractButton*>("field-pwrte");
    auto* ieso = fields->findChild<QAbstractButton*>("field-ieso");
    auto* lvp = fields->findChild<QAbstractButton*>("field-lvp");
    auto* pllen = fields->findChild<QAbstractButton*>("field-pllen");
    ASSERT_TRUE(osc && wrt && pwrte && ieso && lvp && pllen);
    EXPECT_EQ(osc->currentText(), "INTOSC");  // 0x3FA4: FOSC 100
    EXPECT_EQ(wrt->currentText(), "OFF");
    EXPECT_FALSE(pwrte->isChecked());  // PWRTE set: off
    EXPECT_TRUE(ieso->isChecked());
    EXPECT_TRUE(lvp->isChecked());
    EXPECT_EQ(pllen->isChecked(), (model.configWord(0x8008) & 0x0100) != 0);
    EXPECT_EQ(fields->calibrationText().toStdString(), calibration);
    // Both words' sixteen controls lie inside the row, none over another.
    const std::vector<QWidget*> order = fields->focusOrder();
    EXPECT_EQ(order.size(), 16u);
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_TRUE(fields->rect().contains(order[i]->geometry()))
            << order[i]->objectName().toStdString();
        for (size_t j = i + 1; j < order.size(); ++j) {
            EXPECT_FALSE(order[i]->geometry().intersects(order[j]->geometry()))
                << order[i]->objectName().toStdString() << " "
                << order[j]->objectName().toStdString();
        }
    }

    // Verify by the family's read: the buffer as read matches; a program
    // word and a cell changed in it are named.
    window->menuAction(kCmdSaveAndVerify)->trigger();
    state.lowVoltage = true;
    const size_t boxesBefore = script.boxes.size();
    window->menuAction(kCmdVerify)->trigger();
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), kVerifyMatched);
    EXPECT_EQ(script.boxes.size(), boxesBefore);
    state.image.putWord(l.codeOffset(0x1FFF), 0x0001);
    state.image.put(l.dataOffset(255), 0x11);
    window->menuAction(kCmdVerify)->trigger();
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), kVerifyDiffered);
    ASSERT_EQ(script.boxes.size(), boxesBefore + 1);
    const std::string& said = script.boxes.back().text;
    EXPECT_EQ(said.rfind("2 locations differ", 0), 0u) << said;
    EXPECT_NE(said.find("0x1FFF: buffer 0x0001, chip 0x3456"), std::string::npos) << said;
    EXPECT_NE(said.find("buffer 0x11, chip 0xA5 (cell 255)"), std::string::npos) << said;
    EXPECT_EQ(state.image.word(l.codeOffset(0x1FFF)), 0x0001) << "the buffer is not the chip's";
    EXPECT_FALSE(model.inProgrammingMode());

    script.answers.push_back(BoxAnswer::Ok);  // "This will delete all contents..."
    window->menuAction(kCmdErase)->trigger();
    waitUntilIdle();
    ASSERT_FALSE(state.sessionFailed) << window->statusText().toStdString();
    EXPECT_EQ(window->statusText(), "Chip erase procedure complete...");
    EXPECT_EQ(model.programWord(0x1FFF), 0x3FFF);
    EXPECT_EQ(model.configWord(0x8007), 0x3FFF);
    EXPECT_EQ(model.calibrationWord(0), row.enhanced->emulatedCalibration1);
    EXPECT_EQ(model.calibrationWord(1), row.enhanced->emulatedCalibration2);
}

}  // namespace
}  // namespace burnet::test
