// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's Write and Read through the serial programmer's
// firmware on an Uno (optiboot) and an old Nano (ATmegaBOOT) with no
// capacitor on RESET: each opening of the port resets the board through DTR,
// the real bootloader runs first with its own timing, then the firmware
// announces itself. Both must work at the first try.

#include <QAction>
#include <cstdlib>
#include <string>

#include "chip/Questions.h"
#include "firmware/rig/PtyRig.h"
#include "firmware/rig/SimavrBoard.h"
#include "gui/GuiFixture.h"
#include "link/SerialLinkState.h"
#include "platform/TermiosSerialDevice.h"

namespace burnet::test {
namespace {

struct BootloaderBoard {
    const char* name;
    const char* bootloader;
};

const BootloaderBoard kBootloaderBoards[] = {
    {"UnoOptiboot", BURNET_OPTIBOOT_HEX},
    {"OldNanoATmegaBOOT", BURNET_NANO_BOOTLOADER_HEX},
};

constexpr uint32_t kWords = 1024;  // a PIC 16F84's program memory

uint16_t imageWord(uint32_t w) {
    return static_cast<uint16_t>((w * 29 + 0x0155) & 0x3FFF);
}

class BootloaderBoardWindowTest : public GuiTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        boardChip.setLineLogging(false);
        std::string error;
        ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
        ASSERT_TRUE(board.loadBootloader(kBootloaderBoards[GetParam()].bootloader, error)) << error;
        rig.resetOnOpening();
        ASSERT_TRUE(rig.start(error)) << error;
        setenv("BURNET_COM3", rig.slavePath().c_str(), 1);
        state.serial = &serial;
        GuiTest::SetUp();
    }
    void TearDown() override {
        GuiTest::TearDown();
        state.serial = nullptr;  // the test's link goes before the programmer
        rig.stop();
        unsetenv("BURNET_COM3");
        for (const auto& v : boardChip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    sim::EmulatedChip boardChip{sim::ChipKind::PIC16F84};
    rig::SimavrBoard board{boardChip};
    rig::PtyRig rig{board};
    std::shared_ptr<SerialPortHold> session = std::make_shared<SerialPortHold>();
    SerialLinkState serial{termiosSerialOpener(session), session};
};

TEST_P(BootloaderBoardWindowTest, WriteAndReadWorkAtTheFirstTryBehindTheBootloader) {
    window->menuAction(kCmdPortCom1)->trigger();
    ASSERT_EQ(state.portAddress, 1u);
    ui.setSelectedDevice(1);           // PIC 16F84
    window->setDataMemChecked(false);  // code memory only, to keep it short
    for (uint32_t w = 0; w < kWords; ++w) {
        state.image.putWord(codeOffset(w), imageWord(w));
    }
    state.image.putWord(configOffset(0x2007), 0x3FF5);  // XT, code not protected

    script.answers.push_back(BoxAnswer::Ok);  // the question before a write
    click(Control::WriteButton);
    waitUntilIdle();
    EXPECT_EQ(script.boxTexts(), std::vector<std::string>{kWriteQuestion});
    EXPECT_EQ(window->statusText(), "Writing config complete...");
    rig.withBoard([&](rig::SimavrBoard&) {
        for (uint32_t w = 0; w < kWords; ++w) {
            ASSERT_EQ(boardChip.programWord(w), imageWord(w)) << w;
        }
        EXPECT_EQ(boardChip.configWord(0x2007), 0x3FF5);
    });

    for (uint32_t w = 0; w < kWords; ++w) {
        state.image.putWord(codeOffset(w), 0);
    }
    click(Control::ReadButton);
    waitUntilIdle();
    EXPECT_EQ(script.boxTexts(), std::vector<std::string>{kWriteQuestion});
    EXPECT_EQ(window->statusText(), "Reading config complete...");
    for (uint32_t w = 0; w < kWords; ++w) {
        ASSERT_EQ(state.image.word(codeOffset(w)), imageWord(w)) << w;
    }
    // The first opening reset the board; the program then keeps DTR up on
    // closing, so the Read's opening did not reset it again.
    EXPECT_EQ(rig.openingResets(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Boards, BootloaderBoardWindowTest, ::testing::Range(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kBootloaderBoards[info.param].name);
                         });

}  // namespace
}  // namespace burnet::test
