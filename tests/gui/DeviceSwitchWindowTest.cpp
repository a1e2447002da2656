// SPDX-License-Identifier: GPL-3.0-or-later
// A switch of the device in the window keeps what the buffer holds: what the
// new chip has no place for, or a configuration word whose bits would mean
// other settings there, is asked about first in a "Burnet Request" box;
// Cancel keeps the device and the buffer, OK switches and sets aside what
// went, and a switch back to the chip the buffer came from gives it back
// until the next Load or Read.

#include <QComboBox>

#include "chip/ConfigWordRules.h"
#include "chip/Questions.h"
#include "chip/profiles/Pic16F8x.h"
#include "files/BufferFiles.h"
#include "gui/GuiFixture.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

constexpr int k16F84 = 1;
constexpr int k16F628A = 5;
constexpr int k16F648A = 6;
constexpr uint16_t k628AWord = 0x3F42;  // HS, PWRTE on, BOREN on, MCLRE off, LVP off
constexpr FuseControl k648ALvp = 12;

class DeviceSwitchTest : public GuiTest {
protected:
    void choose(int device) {
        window->setSelectedDevice(device);
        window->deviceChosen();
    }

    const ImageLayout& layoutOf(int device) const {
        return builtInDevices()[static_cast<size_t>(device)].layout;
    }

    uint16_t configWord(int device) const {
        return readConfigWord(state.image, layoutOf(device)).value();
    }

    // A buffer for the chip that fills every place of its layout: program
    // and configuration words saved and loaded again through the Load
    // button, then the data cells (which buffer files do not hold) as the
    // hex view would set them.
    void loadFilledBufferFor(int device) {
        script.answers.push_back(BoxAnswer::Ok);  // whatever the first switch asks
        choose(device);
        const ImageLayout& l = layoutOf(device);
        for (uint32_t w = 0; w < l.codeSlots; ++w) {
            state.image.putWord(l.codeOffset(w), 0x1000 + w);
        }
        storeConfigWord(state.image, l, {static_cast<uint8_t>(k628AWord >> 8), k628AWord & 0xFF});
        const std::string path = settings.file("buffer.hex");
        ASSERT_TRUE(saveBufferFile(state, path).ok());
        for (size_t i = 0; i < MemoryImage::size(); ++i) {
            state.image.put(i, 0);
        }
        script.chosenPaths.push_back(path);
        click(Control::LoadButton);
        for (uint32_t c = 0; c < l.dataCells; ++c) {
            state.image.put(l.dataOffset(c), static_cast<uint8_t>(c + 1));
        }
        filled = state.image.snapshot();
        script.boxes.clear();
        script.answers.clear();
    }

    std::array<uint8_t, kImageCapacity> filled{};
};

TEST_F(DeviceSwitchTest, ASwitchToASmallerChipAsksAndASwitchBackGivesAllBack) {
    loadFilledBufferFor(k16F628A);
    ASSERT_EQ(configWord(k16F628A), k628AWord);

    script.answers.push_back(BoxAnswer::Ok);
    choose(k16F84);
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].title, kRequestTitle);
    EXPECT_EQ(script.boxes[0].style, BoxStyle::OkCancelQuestion);
    const std::string& asked = script.boxes[0].text;
    EXPECT_NE(asked.find("1024 program words from 0x0400 to 0x07FF have no place on it"),
              std::string::npos)
        << asked;
    EXPECT_NE(asked.find("64 data cells from 0x40 to 0x7F have no place on it"), std::string::npos)
        << asked;
    EXPECT_NE(asked.find("MCLRE off, BOREN on, LVP off and CPD off have no place on it"),
              std::string::npos)
        << asked;
    // On the 16F84 the settings it has are kept, not the bits: code
    // protection stays off, the power-up timer on.
    EXPECT_EQ(window->deviceList()->currentIndex(), k16F84);
    EXPECT_TRUE(window->fuseChecked(f8x::PWRTE));
    EXPECT_FALSE(window->fuseChecked(f8x::CP));
    EXPECT_TRUE(window->fuseChecked(f8x::WDTE) == ((k628AWord & 0x4) != 0));
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(state.image.word(codeOffset(w)), 0x1000 + w) << w;
    }

    // Back: nothing asked, everything as loaded.
    choose(k16F628A);
    EXPECT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(configWord(k16F628A), k628AWord);
    EXPECT_EQ(state.image.snapshot(), filled);
    EXPECT_EQ(window->fieldRow()->listOf(0)->currentText(), "HS");
}

TEST_F(DeviceSwitchTest, CancelKeepsTheDeviceAndTheBuffer) {
    loadFilledBufferFor(k16F628A);
    script.answers.push_back(BoxAnswer::Cancel);
    choose(k16F84);
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(window->deviceList()->currentIndex(), k16F628A);
    EXPECT_TRUE(window->fieldRow()->isVisible());
    EXPECT_FALSE(window->control(Control::CP)->isVisible());
    EXPECT_EQ(state.image.snapshot(), filled);
    EXPECT_EQ(window->fieldRow()->listOf(0)->currentText(), "HS");
}

TEST_F(DeviceSwitchTest, WhatWasSetAsideIsGoneAfterTheNextLoadOrRead) {
    const struct {
        const char* after;
        std::function<void()> run;
    } cases[] = {
        {"Load",
         [this] {
             script.chosenPaths.push_back(settings.file("buffer.hex"));
             click(Control::LoadButton);
         }},
        {"Read",
         [this] {
             click(Control::ReadButton);
             waitUntilIdle();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        loadFilledBufferFor(k16F628A);
        script.answers.push_back(BoxAnswer::Ok);
        choose(k16F84);
        c.run();
        script.answers.push_back(BoxAnswer::Ok);
        choose(k16F628A);
        EXPECT_EQ(state.image.word(layoutOf(k16F628A).codeOffset(0x400)), 0);
        EXPECT_EQ(state.image.at(layoutOf(k16F628A).dataOffset(0x40)), 0);
    }
}

TEST_F(DeviceSwitchTest, AnHsWordKeepsItsSettingsOnTheNewChip) {
    script.answers.push_back(BoxAnswer::Ok);
    choose(k16F84);
    click(Control::HS);
    ASSERT_EQ(configWord(k16F84) & 0x3, 0x2);
    const uint16_t word84 = configWord(k16F84);
    script.boxes.clear();

    script.answers.push_back(BoxAnswer::Ok);
    choose(k16F648A);
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_NE(script.boxes[0].text.find("the configuration word"), std::string::npos)
        << script.boxes[0].text;
    EXPECT_EQ(window->fieldRow()->listOf(0)->currentText(), "HS");
    EXPECT_FALSE(window->fuseChecked(k648ALvp)) << "low-voltage programming stays off";
    EXPECT_EQ(configWord(k16F648A) & 0x13, 0x02);
    EXPECT_EQ(configWord(k16F648A) & 0x80, 0);

    // And back, unchanged meanwhile: the 16F84's word as it was.
    choose(k16F84);
    EXPECT_EQ(configWord(k16F84), word84);
    EXPECT_TRUE(window->fuseChecked(f8x::HS));
}

// Between the chips of the first layout the word is kept as before, no box.
TEST_F(DeviceSwitchTest, TheFirstChipsSwitchWithoutABox) {
    for (int device : {1, 2, 3, 0, 3}) {
        choose(device);
    }
    EXPECT_TRUE(script.boxes.empty());
}

}  // namespace
}  // namespace burnet::test
