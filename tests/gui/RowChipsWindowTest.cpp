// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program and the chips that program by rows, through the
// programmer board's firmware in simavr at high voltage: the chip in the
// device list, a gpasm program loaded, a field of each configuration word
// changed in the field row, the program written by the board's row frames
// and read back into an emptied image with both words as the row left them
// and the 16F887's calibration word as the chip holds it.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <optional>

#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "gui/GuiFixture.h"
#include "link/SerialLinkState.h"
#include "support/Assembler.h"
#include "support/HexContents.h"
#include "support/RowChips.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

struct Case {
    const char* name;
    // The box clicked in each configuration word's part of the row, and
    // the bit the click turns over.
    const char* firstBox;
    uint16_t firstBit;
    const char* secondBox = nullptr;
    uint16_t secondBit = 0;
};

// PWRTE is on in every program (bit 3 clear; bit 4 on the 16F887), IESO
// off (bit 1 clear) in the 16F88's second word, BOR4V set (bit 8) in the
// 16F887's. The 16F887 is entered at the board's 11 V level.
constexpr Case kCases[] = {
    {"16F877A", "field-pwrte", 0x0008},
    {"16F88", "field-pwrte", 0x0008, "field-ieso", 0x0002},
    {"16F887", "field-pwrte", 0x0010, "field-bor4v", 0x0100},
};

class RowChipsWindowTest : public GuiTest, public ::testing::WithParamInterface<Case> {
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
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    // Clicks the named box of the field row; false when the row has none.
    bool clickBox(const char* name) {
        auto* box = window->fieldRow()->findChild<QAbstractButton*>(name);
        if (box == nullptr || !box->isVisible()) {
            return false;
        }
        box->click();
        return true;
    }

    const RowChip chipInfo = shippedRowChip(GetParam().name).value_or(kRowChips[0]);
    const int device = deviceIndexByShortName(GetParam().name);
    const DeviceEntry& row = builtInDevices()[static_cast<size_t>(device)];
    sim::EmulatedChip boardChip{static_cast<sim::ChipKind>(device)};
    rig::SimavrBoard board{boardChip};
    rig::BoardClock boardClock{board};
    SerialLinkState serial{rig::boardSerialOpener(board, rig::OpenReset::None)};
};

TEST_P(RowChipsWindowTest, ListedBothWordsEditedWrittenByRowsAndReadBack) {
    const Case& c = GetParam();
    ASSERT_EQ(std::string(chipInfo.name), c.name);
    const std::string hexPath = settings.path() + "/prog.hex";
    ASSERT_TRUE(assembleRowChip(chipInfo, 0x55, hexPath));
    EXPECT_EQ(window->deviceList()->itemText(device), QString("PIC ") + c.name);
    window->menuAction(kCmdPortCom1)->trigger();
    ASSERT_EQ(state.portAddress, 1u);
    window->setSelectedDevice(device);
    window->deviceChosen();
    ASSERT_TRUE(window->fieldRow()->isVisible());
    EXPECT_EQ(window->fieldRow()->laterWords(), row.configWords.size() - 1);

    script.chosenPaths.push_back(hexPath);
    click(Control::LoadButton);
    waitUntilIdle();
    const ImageLayout& l = row.layout;
    ASSERT_EQ(state.image.word(l.configOffset(0x2007)), chipInfo.configWord);

    // A field of each word changed in the row.
    ASSERT_TRUE(clickBox(c.firstBox)) << c.firstBox;
    const uint16_t first = chipInfo.configWord ^ c.firstBit;
    EXPECT_EQ(state.image.word(l.configOffset(0x2007)), first);
    std::optional<uint16_t> second;
    if (c.secondBox != nullptr) {
        ASSERT_EQ(state.image.word(l.configOffset(0x2008)), chipInfo.configWord2);
        ASSERT_TRUE(clickBox(c.secondBox)) << c.secondBox;
        second = static_cast<uint16_t>(chipInfo.configWord2 ^ c.secondBit);
        EXPECT_EQ(state.image.word(l.configOffset(0x2008)), *second);
    }

    // The 16F88x's calibration word, which no Write may change.
    const uint32_t calAt = row.calibration.wordAddress;
    const uint16_t calibration = calAt != 0 ? boardChip.calibrationWord() : 0;

    script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
    click(Control::WriteButton);
    waitUntilIdle();
    EXPECT_EQ(script.boxTexts().size(), 1u);  // the question only: no error box
    ASSERT_FALSE(state.sessionFailed) << window->statusText().toStdString();
    EXPECT_EQ(window->statusText(), "Writing config complete...");
    EXPECT_EQ(boardChip.programWord(row.codeWords - 1), 0x3442);  // retlw 0x42, the last word
    EXPECT_EQ(boardChip.configWord(0x2007), first);
    if (second) {
        EXPECT_EQ(boardChip.configWord(0x2008), *second);
    }
    if (calAt != 0) {
        EXPECT_EQ(boardChip.calibrationWord(), calibration);
    }

    for (size_t i = 0; i < l.imageBytes; ++i) {
        state.image.put(i, 0);
    }
    click(Control::ReadButton);
    waitUntilIdle();
    ASSERT_FALSE(state.sessionFailed) << window->statusText().toStdString();
    EXPECT_EQ(window->statusText(), "Reading config complete...");
    const size_t firstAt = l.configOffset(0x2007);
    const size_t secondAt = l.configOffset(0x2008);
    // Every location the file names as the file has it, but for the words
    // changed in the row.
    auto changed = [&](size_t offset) {
        return offset / 2 == firstAt / 2 || (second && offset / 2 == secondAt / 2);
    };
    for (const auto& [offset, value] : hexContents(hexPath, l)) {
        if (!changed(offset)) {
            ASSERT_EQ(state.image.at(offset), value) << "image byte 0x" << std::hex << offset;
        }
    }
    EXPECT_EQ(state.image.word(firstAt), first);
    if (second) {
        EXPECT_EQ(state.image.word(secondAt), *second);
    }
    if (calAt != 0) {
        EXPECT_EQ(state.image.word(l.configOffset(calAt)), calibration);
    }
    // The row shows the words read: the second word's box as clicked.
    if (c.secondBox != nullptr) {
        auto* box = window->fieldRow()->findChild<QAbstractButton*>(c.secondBox);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), (*second & c.secondBit) != 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, RowChipsWindowTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string("PIC") + info.param.name;
                         });

}  // namespace
}  // namespace burnet::test
