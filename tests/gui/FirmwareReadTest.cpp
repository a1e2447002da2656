// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's Read through the serial programmer's firmware in
// simavr: the Port menu's serial item chosen, COM3 mapped to the board's
// pseudo-terminal as a user maps it.

#include <QAction>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "firmware/rig/PtyRig.h"
#include "firmware/rig/SimavrBoard.h"
#include "gui/GuiFixture.h"
#include "link/SerialLinkState.h"
#include "platform/TermiosSerialDevice.h"

namespace burnet::test {
namespace {

class FirmwareReadTest : public GuiTest {
protected:
    void SetUp() override {
        boardChip.setLineLogging(false);
        for (uint32_t w = 0; w < 1024; ++w) {
            boardChip.setProgramWord(w, static_cast<uint16_t>((w * 13 + 0x0200) & 0x3FFF));
        }
        for (uint32_t c = 0; c < kDataCells; ++c) {
            boardChip.setDataCell(c, static_cast<uint8_t>(0x80 ^ c));
        }
        boardChip.setConfigWord(0x2007, 0x3FF5);
        std::string error;
        ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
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
    // The window's Read holds the port for the whole Read, as the program does.
    std::shared_ptr<SerialPortHold> session = std::make_shared<SerialPortHold>();
    SerialLinkState serial{termiosSerialOpener(session), session};
};

TEST_F(FirmwareReadTest, ReadThroughTheSerialProgrammerEndsWithItsCompletion) {
    window->menuAction(kCmdPortCom1)->trigger();
    ASSERT_EQ(state.portAddress, 1u);
    ui.setSelectedDevice(1);  // PIC 16F84
    click(Control::ReadButton);
    waitUntilIdle();
    EXPECT_EQ(script.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(window->statusText(), "Reading config complete...");
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(state.image.word(codeOffset(w)), (w * 13 + 0x0200) & 0x3FFF) << w;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(state.image.at(dataOffset(c)), 0x80 ^ c) << c;
    }
    EXPECT_EQ(state.image.word(configOffset(0x2007)), 0x3FF5);
    // The Read over, the port is let go: another program may lock it.
    const int other = ::open(rig.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

}  // namespace
}  // namespace burnet::test
