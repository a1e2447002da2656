// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program and a PIC12F629 whose OSCCAL word is lost, in the
// emulated socket: the box that stops the Write and the Erase gives the
// calibration log's last values and a field for the chip's value, which
// must be a RETLW; the work goes on with the value given, and a Cancel
// writes nothing.

#include <QAction>
#include <cstdlib>
#include <thread>

#include "gui/GuiFixture.h"
#include "support/Assembler.h"
#include "support/CalibratedChips.h"

namespace burnet::test {
namespace {

constexpr const CalibratedChip& kChip = kCalibratedChips[0];  // the 12F629: OSCCAL 0x3480

class LostOsccalWindowTest : public GuiTest {
protected:
    LostOsccalWindowTest()
        : GuiTest(static_cast<sim::ChipKind>(deviceIndexByShortName(kChip.name))),
          row(calibratedRow(kChip)) {}

    void SetUp() override {
        if (!gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        // The calibration log goes beside the test's settings.
        ::setenv("XDG_STATE_HOME", settings.path().c_str(), 1);
        GuiTest::SetUp();
        window->setSelectedDevice(deviceIndexByShortName(kChip.name));
        window->deviceChosen();
        hexPath = settings.path() + "/prog.hex";
        ASSERT_TRUE(assembleCalibrated(kChip, 0x66, hexPath));
        // A Read of the chip as it left the factory puts its values in the log.
        click(Control::ReadButton);
        waitUntilIdle();
        ASSERT_EQ(window->statusText(), "Reading config complete...");
        chip.setProgramWord(row.codeWords - 1, 0x0000);  // then the OSCCAL word is lost
        script.chosenPaths.push_back(hexPath);
        click(Control::LoadButton);
        waitUntilIdle();
    }
    void TearDown() override {
        GuiTest::TearDown();
        ::unsetenv("XDG_STATE_HOME");
    }

    const DeviceEntry& row;
    std::string hexPath;
};

TEST_F(LostOsccalWindowTest, TheWriteGoesOnWithTheValueGivenInTheBox) {
    script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
    script.givenTexts = {std::string("0x12"), std::string(" 0x3480 ")};
    click(Control::WriteButton);
    waitUntilIdle();

    ASSERT_EQ(script.textBoxes.size(), 2u);
    const auto& asked = script.textBoxes[0];
    EXPECT_EQ(asked.title, "Burnet Request");
    for (const char* part :
         {"The OSCCAL word of the PIC 12F629 (0x03FF) reads 0x0000, not a RETLW",
          "The calibration log's last values for this chip:\n", "OSCCAL 0x3480, BG 0x2000",
          "Enter the chip's OSCCAL value (0x3400 to 0x34FF) to write it in, "
          "or Cancel to write nothing."}) {
        EXPECT_NE(asked.text.find(part), std::string::npos) << part << "\n" << asked.text;
    }
    EXPECT_EQ(asked.initial, "0x3480");  // the log's last value, ready to take
    // A word that is no RETLW is asked for again, with why.
    EXPECT_EQ(script.textBoxes[1].text.rfind(
                  "\"0x12\" is not a RETLW: give a word from 0x3400 to 0x34FF.\n\n", 0),
              0u);
    EXPECT_EQ(script.textBoxes[1].initial, "0x12");
    EXPECT_EQ(dialogs.shownOn.back(), std::this_thread::get_id());  // on the window's thread

    EXPECT_EQ(state.sessionFailed, 0);
    EXPECT_EQ(chip.programWord(row.codeWords - 1), 0x3480);
    EXPECT_EQ(chip.programWord(0x10), 0x3066);  // movlw 0x66
    EXPECT_EQ(chip.configWord(0x2007) & 0x3000, kChip.bg);
    EXPECT_EQ(script.boxTexts().size(), 1u);  // the question only: no error box
}

TEST_F(LostOsccalWindowTest, ACancelWritesNothing) {
    const uint16_t before = chip.programWord(0x10);
    script.answers.push_back(BoxAnswer::Ok);
    click(Control::WriteButton);  // no text given: the box is cancelled
    waitUntilIdle();
    ASSERT_EQ(script.textBoxes.size(), 1u);
    EXPECT_EQ(chip.programWord(0x10), before);
    EXPECT_EQ(chip.programWord(row.codeWords - 1), 0x0000);
    EXPECT_EQ(state.sessionFailed, 1);
}

TEST_F(LostOsccalWindowTest, TheEraseKeepsTheValueGiven) {
    script.givenTexts = {std::string("34A0")};
    window->menuAction(kCmdErase)->trigger();  // its question answered as it comes
    waitUntilIdle();
    ASSERT_EQ(script.textBoxes.size(), 1u);
    EXPECT_EQ(state.sessionFailed, 0);
    EXPECT_EQ(chip.programWord(0x10), 0x3FFF);
    EXPECT_EQ(chip.programWord(row.codeWords - 1), 0x34A0);
    EXPECT_EQ(chip.configWord(0x2007) & 0x3000, kChip.bg);
}

}  // namespace
}  // namespace burnet::test
