// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program with a PIC16F84A in the emulated socket: a program
// gpasm assembled for the 16F84A loaded, written, verified and read back with
// "PIC 16F84A" chosen in the device list; the advice when "PIC 16F84" is
// chosen instead; and the question, owned by the main window, when another
// chip answers.

#include <QComboBox>

#include "chip/ConfigWordRules.h"
#include "chip/profiles/Pic16F8x.h"
#include "gui/GuiFixture.h"
#include "support/Assembler.h"

namespace burnet::test {
namespace {

class F84aWindowTest : public GuiTest {
protected:
    F84aWindowTest() : GuiTest(sim::ChipKind::PIC16F84A) {}

    void SetUp() override {
        GuiTest::SetUp();
        if (!gpasmInstalled()) {
            GTEST_SKIP() << "gpasm (package gputils) is not installed";
        }
        hexPath = settings.path() + "/count84a.hex";
        ASSERT_TRUE(assembleFixture("count84a.asm", "p16f84a", hexPath));
    }

    void load() {
        script.chosenPaths.push_back(hexPath);
        click(Control::LoadButton);
        waitUntilIdle();
    }

    void write() {
        script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
        click(Control::WriteButton);
        waitUntilIdle();
    }

    std::string hexPath;
};

TEST_F(F84aWindowTest, AnAssembledProgramIsWrittenVerifiedAndReadBack) {
    window->deviceList()->setCurrentIndex(3);
    ASSERT_EQ(window->deviceList()->currentText(), "PIC 16F84A");
    load();
    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FF6);  // HS, WDTE, PWRTE on, no CP
    write();
    ASSERT_EQ(script.boxes.size(), 1u) << script.boxes.back().text;
    EXPECT_EQ(window->statusText(), "Writing config complete...");
    EXPECT_FALSE(state.sessionFailed);

    // What gpasm put in the file is in the chip.
    EXPECT_EQ(chip.programWord(0), 0x2805);      // goto main
    EXPECT_EQ(chip.programWord(0x3FF), 0x2805);  // goto main, the last word
    EXPECT_EQ(chip.programWord(0x3FC), 0x343A);  // retlw 0x3A
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(chip.programWord(w), state.image.word(codeOffset(w))) << w;
    }
    const uint16_t ids[] = {0x8, 0x4, 0xA, 0x1};  // __idlocs 0x84A1
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(chip.configWord(0x2000 + k), ids[k]);
    }
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF6);
    const uint8_t cells[] = {'F',  '8',  '4',  'A',  0x00, 0x12, 0x34,
                             0x56, 0x78, 0x9A, 0xFF, 0x00, 0x5A};
    for (uint32_t c = 0; c < sizeof cells; ++c) {
        EXPECT_EQ(chip.dataCell(c), cells[c]) << c;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(chip.dataCell(c), state.image.at(dataOffset(c))) << c;
    }

    // Read back into an emptied image.
    const auto written = state.image.snapshot();
    for (size_t i = 0; i < kChipBytes; ++i) {
        state.image.put(i, 0);
    }
    click(Control::ReadButton);
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), "Reading config complete...");
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(state.image.word(codeOffset(w)), chip.programWord(w)) << w;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(state.image.at(dataOffset(c)), written[dataOffset(c)]) << c;
    }
    EXPECT_EQ(state.image.word(configOffset(0x2006)), 0x0562);  // the chip's device ID
    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FF6);
    EXPECT_TRUE(window->fuseChecked(f8x::HS));
    EXPECT_TRUE(window->fuseChecked(f8x::WDTE));
    EXPECT_TRUE(window->fuseChecked(f8x::PWRTE));
    EXPECT_FALSE(window->fuseChecked(f8x::CP));
}

TEST_F(F84aWindowTest, WrittenAsA16F84ItGetsTheAdvice) {
    window->deviceList()->setCurrentIndex(1);
    load();
    write();
    ASSERT_EQ(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[1].text,
              "The chip is a PIC16F84A (device ID 0x0562), not a PIC 16F84.\n\nThe program "
              "memory, the data EEPROM and the ID words 0x2000-0x2005 have been written; the "
              "configuration word 0x2007 has not.\n\nSelect PIC 16F84A and write again !!!");
    EXPECT_EQ(script.boxes[1].title, "Burnet Error");
    EXPECT_EQ(window->statusText(), "Operation aborted after error !!!");
    for (const ShownBox& box : script.boxes) {
        EXPECT_EQ(box.text.find("Verify error"), std::string::npos) << box.text;
    }
}

// A Read of the blank chip as a PIC 16F84A leaves its device ID in the
// image at 0x2006; a Load names no word there and keeps it. Written as a
// PIC 16F84, the chip's own answer still brings the advice, and the
// configuration word stays unwritten.
TEST_F(F84aWindowTest, AfterAReadOfTheChipWrittenAsA16F84ItGetsTheAdvice) {
    window->deviceList()->setCurrentIndex(3);
    click(Control::ReadButton);
    waitUntilIdle();
    ASSERT_EQ(window->statusText(), "Reading config complete...");
    ASSERT_EQ(state.image.word(configOffset(0x2006)), 0x0562);
    window->deviceList()->setCurrentIndex(1);
    load();
    ASSERT_EQ(state.image.word(configOffset(0x2006)), 0x0562);
    script.boxes.clear();
    write();
    ASSERT_EQ(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[1].text.substr(0, 62),
              "The chip is a PIC16F84A (device ID 0x0562), not a PIC 16F84.\n\n");
    EXPECT_EQ(window->statusText(), "Operation aborted after error !!!");
    EXPECT_EQ(chip.configWord(0x2007), 0x3FFF);
}

class F628aInTheSocket : public GuiTest {
protected:
    F628aInTheSocket() : GuiTest(sim::ChipKind::PIC16F84A) {}
    void SetUp() override {
        // The emulated chip answers with a 16F628A's device ID.
        sim::ChipModelSwitches switches;
        switches.deviceIdBits = 0x1060;
        chip = sim::EmulatedChip(sim::ChipKind::PIC16F84A, switches);
        GuiTest::SetUp();
    }
};

TEST_F(F628aInTheSocket, TheWindowAsksAndCancelWritesNothing) {
    window->deviceList()->setCurrentIndex(3);
    for (uint32_t w = 0; w < 1024; ++w) {
        state.image.putWord(codeOffset(w), 0x0123);
    }
    script.answers = {BoxAnswer::Ok, BoxAnswer::Cancel};
    click(Control::WriteButton);
    waitUntilIdle();
    ASSERT_EQ(script.boxes.size(), 2u);
    const ShownBox& question = script.boxes[1];
    EXPECT_EQ(question.text,
              "The chip answers as a PIC16F628A (device ID 0x1062), not as a PIC 16F84A.\n\n"
              "Write it anyway ?");
    EXPECT_EQ(question.title, "Burnet Request");
    EXPECT_EQ(question.style, BoxStyle::OkCancelQuestion);
    EXPECT_TRUE(question.owned);
    for (std::thread::id shown : dialogs.shownOn) {
        EXPECT_EQ(shown, std::this_thread::get_id());  // shown by the window thread
    }
    EXPECT_EQ(chip.programWord(0), sim::kErasedWord);
    EXPECT_EQ(window->statusText(), "Operation aborted after error !!!");
}

// A socket in which nothing answers reads every word, the device ID as well,
// as 0x3FFF: the Read says so in the status bar, as burnet-cli warns of it,
// and raises no box.
class NothingInTheSocket : public GuiTest {
protected:
    NothingInTheSocket() : GuiTest(sim::ChipKind::PIC16F84A) {}
    void SetUp() override {
        sim::ChipModelSwitches switches;
        switches.deviceIdBits = 0x3FE0;
        switches.revision = 0x1F;
        chip = sim::EmulatedChip(sim::ChipKind::PIC16F84A, switches);
        GuiTest::SetUp();
    }
};

TEST_F(NothingInTheSocket, TheReadSaysNoChipAnswersWithoutABox) {
    window->deviceList()->setCurrentIndex(3);
    click(Control::ReadButton);
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), "No chip answers: the device ID at 0x2006 reads 0x3FFF");
    EXPECT_EQ(script.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(state.image.word(codeOffset(0)), 0x3FFF);
}

}  // namespace
}  // namespace burnet::test
