// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program with a PIC16F627A, 16F628A or 16F648A in the emulated
// socket: the chip chosen in the device list brings its own fuse row (the
// oscillator's eight modes in a list, seven flags); a program gpasm
// assembled for it is loaded, written, read back into an emptied image and
// shown to its last row in the hex view; a click on a field changes the
// configuration word; the image follows a change between chips of other
// layouts.

#include <QComboBox>
#include <QPixmap>
#include <QScrollBar>
#include <cstdlib>

#include "chip/ConfigWordRules.h"
#include "gui/GuiFixture.h"
#include "support/AssembledChips.h"
#include "support/Assembler.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

constexpr FuseControl kOscillatorHs = 2;
constexpr FuseControl kBoren = 11;
constexpr FuseControl kCp = 14;

class Pic16F62xAWindowTest : public GuiTest, public ::testing::WithParamInterface<int> {
protected:
    Pic16F62xAWindowTest()
        : GuiTest(static_cast<sim::ChipKind>(kPic16F62xAChips[GetParam()].device)),
          chipInfo(kPic16F62xAChips[GetParam()]),
          row(builtInDevices()[static_cast<size_t>(chipInfo.device)]) {}

    void SetUp() override {
        GuiTest::SetUp();
        if (!gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        hexPath = settings.path() + "/prog.hex";
        ASSERT_TRUE(assembleFor(chipInfo, 0x55, hexPath));
    }

    void choose(int device) {
        window->setSelectedDevice(device);
        window->deviceChosen();
    }

    uint16_t configWord() const { return readConfigWord(state.image, row.layout).value(); }

    Pic16F62xAChip chipInfo;
    const DeviceEntry& row;
    std::string hexPath;
};

TEST_P(Pic16F62xAWindowTest, AnAssembledProgramIsWrittenReadBackAndShown) {
    choose(chipInfo.device);
    ASSERT_EQ(window->deviceList()->currentText(), row.name);
    EXPECT_FALSE(window->control(Control::LP)->isVisible());
    EXPECT_FALSE(window->control(Control::CP)->isVisible());
    ASSERT_TRUE(window->fieldRow()->isVisible());

    script.chosenPaths.push_back(hexPath);
    click(Control::LoadButton);
    waitUntilIdle();
    EXPECT_EQ(configWord(), kPic16F62xAConfigWord);
    QComboBox* oscillator = window->fieldRow()->listOf(0);
    ASSERT_NE(oscillator, nullptr);
    EXPECT_EQ(oscillator->count(), 8);
    EXPECT_EQ(oscillator->currentText(), "INTOSCIO");
    EXPECT_TRUE(window->fuseChecked(kBoren));
    EXPECT_FALSE(window->fuseChecked(kCp));
    // BURNET_WRITE_LOOK=DIR: a picture of the window with the chip's fuse row.
    if (const char* out = std::getenv("BURNET_WRITE_LOOK")) {
        window->client()->grab().save(
            QString::fromStdString(std::string(out) + "/" + chipInfo.name + "-window.png"));
    }

    script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
    click(Control::WriteButton);
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), "Writing config complete...");
    ASSERT_FALSE(state.sessionFailed);
    EXPECT_EQ(chip.programWord(row.codeWords - 1), 0x3442);  // retlw 0x42, the last word
    EXPECT_EQ(chip.configWord(0x2007), kPic16F62xAConfigWord);
    EXPECT_EQ(chip.dataCell(row.dataBytes - 1), assembledCell(row.dataBytes - 1));

    const auto written = state.image.snapshot();
    for (size_t i = 0; i < row.layout.chipBytes(); ++i) {
        state.image.put(i, 0);
    }
    click(Control::ReadButton);
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), "Reading config complete...");
    for (uint32_t w = 0; w < row.codeWords; ++w) {
        ASSERT_EQ(state.image.word(row.layout.codeOffset(w)),
                  written[2 * w] * 256u + written[2 * w + 1])
            << w;
    }
    for (uint32_t c = 0; c < row.dataBytes; ++c) {
        ASSERT_EQ(state.image.at(row.layout.dataOffset(c)), assembledCell(c)) << c;
    }
    EXPECT_EQ(state.image.word(row.layout.configOffset(0x2006)) & 0x3FE0, row.caps.deviceId);
    EXPECT_EQ(configWord(), kPic16F62xAConfigWord);

    // The hex view reaches the last cells: its bar runs to the chip part's end.
    click(Control::HexViewButton);
    ASSERT_NE(window->hexView(), nullptr);
    QScrollBar* bar = window->hexView()->scrollBar();
    EXPECT_EQ(bar->maximum(), static_cast<int>((row.layout.chipBytes() - 0x200) / 16));
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    for (int i = 0; i < 40; ++i) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    EXPECT_EQ(window->hexView()->position().viewOffset, row.layout.chipBytes() - 0x200);
    if (const char* out = std::getenv("BURNET_WRITE_LOOK")) {
        window->hexView()->grab().save(
            QString::fromStdString(std::string(out) + "/" + chipInfo.name + "-hexview.png"));
    }
}

TEST_P(Pic16F62xAWindowTest, AClickOnAFieldChangesTheConfigurationWord) {
    choose(chipInfo.device);
    script.chosenPaths.push_back(hexPath);
    click(Control::LoadButton);
    waitUntilIdle();
    auto* cp = qobject_cast<QAbstractButton*>(window->fieldRow()->widgetOf(kCp));
    ASSERT_NE(cp, nullptr);
    cp->click();
    EXPECT_EQ(configWord(), kPic16F62xAConfigWord & ~0x2000);
    EXPECT_TRUE(window->fuseChecked(kCp));
    QComboBox* oscillator = window->fieldRow()->listOf(0);
    oscillator->setCurrentIndex(kOscillatorHs);
    emit oscillator->activated(kOscillatorHs);
    EXPECT_EQ(configWord(), (kPic16F62xAConfigWord & ~0x2000 & ~0x13) | 0x02);
}

// From a PIC 16F84 to this chip and back: the program, the configuration
// memory and the cells both hold go with the image to their places.
TEST_P(Pic16F62xAWindowTest, TheImageFollowsTheChipsLayout) {
    choose(1);
    state.image.putWord(codeOffset(5), 0x1234);
    state.image.putWord(configOffset(0x2001), 0x0ABC);
    state.image.put(dataOffset(63), 0x77);
    choose(chipInfo.device);
    EXPECT_EQ(state.image.word(row.layout.codeOffset(5)), 0x1234);
    EXPECT_EQ(state.image.word(row.layout.configOffset(0x2001)), 0x0ABC);
    EXPECT_EQ(state.image.at(row.layout.dataOffset(63)), 0x77);
    choose(1);
    EXPECT_EQ(state.image.word(codeOffset(5)), 0x1234);
    EXPECT_EQ(state.image.word(configOffset(0x2001)), 0x0ABC);
    EXPECT_EQ(state.image.at(dataOffset(63)), 0x77);
    EXPECT_TRUE(window->control(Control::LP)->isVisible());
    EXPECT_FALSE(window->fieldRow()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Chips, Pic16F62xAWindowTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("PIC") + kPic16F62xAChips[info.param].name;
                         });

}  // namespace
}  // namespace burnet::test
