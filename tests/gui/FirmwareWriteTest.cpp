// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's Write and Read of a program gpasm assembled for each
// of the PIC16F627A, 16F628A and 16F648A (the first chips' Write and Read go
// through the firmware in FirmwareReadTest and the bootloader board's window
// test), through the programmer board's firmware in simavr, on the
// board's own time (the host's waits between its frames, an erase's, pass on
// the board as they would in real time): the board erases the chip with its
// bulk erases and programs it at its pace, and the program reads back into an
// emptied image, every location the file names as the file has it.

#include <QAction>

#include "chip/ConfigWordRules.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "gui/GuiFixture.h"
#include "link/SerialLinkState.h"
#include "support/AssembledChips.h"
#include "support/Assembler.h"
#include "support/HexContents.h"

namespace burnet::test {
namespace {

class FirmwareWriteTest : public GuiTest, public ::testing::WithParamInterface<int> {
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

    const AssembledChip chipInfo = kAssembledChips[GetParam()];
    const DeviceEntry& row = builtInDevices()[static_cast<size_t>(chipInfo.device)];
    sim::EmulatedChip boardChip{static_cast<sim::ChipKind>(chipInfo.device)};
    rig::SimavrBoard board{boardChip};
    rig::BoardClock boardClock{board};
    SerialLinkState serial{rig::boardSerialOpener(board, rig::OpenReset::None)};
};

TEST_P(FirmwareWriteTest, AnAssembledProgramIsWrittenAndReadBack) {
    const std::string hexPath = settings.path() + "/prog.hex";
    ASSERT_TRUE(assembleFor(chipInfo, 0x55, hexPath));
    window->menuAction(kCmdPortCom1)->trigger();
    ASSERT_EQ(state.portAddress, 1u);
    window->setSelectedDevice(chipInfo.device);
    window->deviceChosen();

    script.chosenPaths.push_back(hexPath);
    click(Control::LoadButton);
    waitUntilIdle();
    ASSERT_EQ(readConfigWord(state.image, row.layout).value(), chipInfo.configWord);
    script.answers.push_back(BoxAnswer::Ok);  // "You are about to write new data..."
    click(Control::WriteButton);
    waitUntilIdle();
    EXPECT_EQ(script.boxTexts().size(), 1u);  // the question only: no error box
    EXPECT_EQ(window->statusText(), "Writing config complete...");
    ASSERT_FALSE(state.sessionFailed);
    EXPECT_EQ(boardChip.programWord(row.codeWords - 1), 0x3442);  // retlw 0x42, the last word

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
}

INSTANTIATE_TEST_SUITE_P(Chips, FirmwareWriteTest, ::testing::Range(4, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("PIC") + kAssembledChips[info.param].name;
                         });

}  // namespace
}  // namespace burnet::test
