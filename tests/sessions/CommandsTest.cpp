// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands without the window: menu marks, port table,
// options file, erase confirmation, hex view start and start-up.

#include <fstream>
#include <iterator>

#include "EmulatedBench.h"
#include "chip/profiles/Pic16F8x.h"
#include "ui/Commands.h"

namespace burnet {
namespace {

using CommandsTest = test::EmulatedBench;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CommandsTest, PortCommandsFollowThePortTable) {
    struct Case {
        int command;
        uint32_t address;
        uint8_t index;
    };
    const Case cases[] = {{23, 0x378, 0}, {24, 0x278, 1}, {25, 0x3BC, 2}, {26, 1, 3},
                          {27, 2, 4},     {28, 3, 5},     {29, 4, 6}};
    for (const auto& c : cases) {
        runCommand(commands, c.command);
        EXPECT_EQ(s.portAddress, c.address) << c.command;
        EXPECT_EQ(s.options.portIndex, c.index) << c.command;
        for (int id = 23; id <= 29; ++id) {
            EXPECT_EQ(ui.menuMarks[id], id == c.command) << c.command << " mark " << id;
        }
    }
    EXPECT_EQ(opens, 0);  // choosing a port writes nothing to it
    EXPECT_FALSE(std::filesystem::exists(dir + "/brn.ini"));
}

TEST_F(CommandsTest, TogglesKeepMarkAndOptionTogether) {
    for (int command : {20, 21}) {
        uint8_t& option = command == 20 ? s.options.autoChipErase : s.options.confirmWriting;
        ui.menuMarks[command] = true;
        option = 1;
        runCommand(commands, command);
        EXPECT_FALSE(ui.menuMarks[command]);
        EXPECT_EQ(option, 0);
        runCommand(commands, command);
        EXPECT_TRUE(ui.menuMarks[command]);
        EXPECT_EQ(option, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/brn.ini"));
}

TEST_F(CommandsTest, SaveOptionsWritesTheControlsAndTheMenuState) {
    ui.codeMem = false;
    ui.dataMem = true;
    ui.device = 2;
    runCommand(commands, 23);
    ui.menuMarks[20] = true;
    ui.menuMarks[21] = true;
    runCommand(commands, 20);
    runCommand(commands, 21);
    runCommand(commands, 22);
    EXPECT_EQ(fileBytes(dir + "/brn.ini"), std::string("\x00\x01\x00\x00\x00\x01\x02", 7));
    EXPECT_EQ(ui.lastStatus(), "Your settings have been saved !");
}

TEST_F(CommandsTest, EraseAsksAndOnlyOkErases) {
    fillChip();
    ui.answers = {BoxAnswer::Cancel};
    runCommand(commands, 18);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "This will delete all contents within the chip\n(Codemem, Datamem, Fuses) !\n\n"
              "Are you sure ?");
    EXPECT_EQ(ui.boxes[0].title, "Burnet Request");
    EXPECT_EQ(ui.boxes[0].style, BoxStyle::OkCancelQuestion);
    EXPECT_TRUE(ui.boxes[0].owned);
    EXPECT_EQ(opens, 0);

    ui.answers = {BoxAnswer::Ok};
    runCommand(commands, 18);
    EXPECT_EQ(chip.programWord(100), 0x3FFF);
    EXPECT_EQ(chip.dataCell(5), 0xFF);
    EXPECT_EQ(ui.lastStatus(), "Chip erase procedure complete...");
}

TEST_F(CommandsTest, SecondHexViewStartOnlyReports) {
    clickControl(commands, Control::HexViewButton);
    EXPECT_TRUE(ui.hexView);
    EXPECT_TRUE(ui.statuses.empty());
    runCommand(commands, 30);
    EXPECT_EQ(ui.lastStatus(), "Hex-View already running !");
    EXPECT_EQ(ui.callsStartingWith("hexview start").size(), 1u);
}

TEST_F(CommandsTest, FuseClickAndDeviceChangeRepaintAnOpenHexView) {
    clickControl(commands, Control::RC);
    EXPECT_EQ(ui.hexViewRefreshes, 0);
    EXPECT_EQ(s.image.at(kConfigWordLow) & 3, 3);
    ui.hexView = true;
    clickControl(commands, Control::XT);
    deviceSelectionChanged(commands);
    EXPECT_EQ(ui.hexViewRefreshes, 2);
    EXPECT_EQ(s.image.at(kConfigWordLow) & 3, 1);
}

TEST_F(CommandsTest, CommandsWithoutActionDoNothing) {
    for (int command : {11, 16, 17, 0, 99, 129}) {
        runCommand(commands, command);
    }
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(CommandsTest, InfoBoxStartsWithTheVersion) {
    runCommand(commands, 31);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Burnet Info");
    EXPECT_EQ(ui.boxes[0].style, BoxStyle::Information);
    EXPECT_TRUE(ui.boxes[0].owned);
    EXPECT_EQ(ui.boxes[0].text.rfind("(Win-) Burnet 84 V 0.99\n\n", 0), 0u);
}

TEST_F(CommandsTest, QuitGoesThroughThePort) {
    runCommand(commands, 13);
    EXPECT_TRUE(ui.quitRequested);
}

TEST_F(CommandsTest, StartUpWithoutOptionsFile) {
    ui.codeMem = false;
    ui.dataMem = false;
    ui.device = -1;
    startUp(commands);
    EXPECT_TRUE(ui.menuMarks[20]);
    EXPECT_TRUE(ui.menuMarks[129]);  // the reserved byte's mark, on no item
    EXPECT_TRUE(ui.menuMarks[21]);
    EXPECT_TRUE(ui.menuMarks[24]);
    EXPECT_FALSE(ui.menuMarks[23]);
    EXPECT_EQ(s.portAddress, 0x278u);
    EXPECT_TRUE(ui.codeMem);
    EXPECT_TRUE(ui.dataMem);
    EXPECT_EQ(ui.device, 0);
    EXPECT_EQ(adapter.readData(), 0x80);
    // The all-zero image on the 16C84.
    EXPECT_EQ(s.image.word(configOffset(0x2007)), 0x3FE0);
    EXPECT_TRUE(ui.fuses[f8x::LP]);
    EXPECT_TRUE(ui.fuses[f8x::CP]);
    EXPECT_FALSE(ui.fuses[f8x::PWRTE]);
    EXPECT_FALSE(ui.fuses[f8x::WDTE]);
}

TEST_F(CommandsTest, StartUpAppliesTheOptionsFile) {
    struct Case {
        std::string bytes;
        uint32_t address;
        int device;
        bool portWritten;
    };
    const Case cases[] = {
        {std::string("\x00\x00\x00\x02\x00\x01\x02", 7), 0x3BC, 2, true},
        {std::string("\x01\x01\x01\x05\x01\x01\x01", 7), 3, 1, false},  // serial: no port byte
        {std::string("\x01\x01\x01\x07\x01\x01\x03", 7), 0, 3, false},  // no port, the 16F84A
        {std::string("\x01\x01\x01\x07\x01\x01\x04", 7), 0, 4, false},  // the 16F627A
        {std::string("\x01\x01\x01\x07\x01\x01\x06", 7), 0, 6, false},  // the 16F648A
        {std::string("\x01\x01\x01\x07\x01\x01\x07", 7), 0, 0, false},  // above 6: device 0
        {std::string("\x01\x00\x00\x00\x01\x00\x00", 7), 0x378, 0, true},
    };
    for (const auto& c : cases) {
        std::ofstream(dir + "/brn.ini", std::ios::binary) << c.bytes;
        ui.menuMarks.clear();
        ui.codeMem = false;  // the boxes as the window creates them
        ui.dataMem = false;
        s.portAddress = 0;
        adapter.writeData(0);
        opens = 0;
        startUp(commands);
        EXPECT_EQ(s.portAddress, c.address);
        EXPECT_EQ(ui.device, c.device);
        EXPECT_EQ(adapter.readData() == 0x80, c.portWritten);
        EXPECT_EQ(ui.menuMarks[20], c.bytes[0] != 0);
        EXPECT_EQ(ui.menuMarks[129], c.bytes[1] != 0);
        EXPECT_EQ(ui.menuMarks[21], c.bytes[2] != 0);
        EXPECT_EQ(ui.codeMem, c.bytes[4] != 0);
        EXPECT_EQ(ui.dataMem, c.bytes[5] != 0);
        for (int id = 23; id <= 29; ++id) {
            EXPECT_EQ(ui.menuMarks[id], c.bytes[3] < 7 && id == 23 + c.bytes[3]);
        }
    }
}

TEST_F(CommandsTest, StartUpWithAPortThatCannotBeOpenedStaysQuiet) {
    PortBank failing{[](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; }};
    s.ports = &failing;
    startUp(commands);
    EXPECT_TRUE(ui.boxes.empty());
    s.ports = &ports;
}

// The window runs chip work on its worker: a session or an erase taken for
// window work would freeze the window, window work taken for chip work would
// touch widgets from the worker.
TEST(CommandTable, ChipWorkIsTheSessionsTheEraseAndTheHardwareAids) {
    for (int command = 0; command <= 60; ++command) {
        const bool chipWork = command == kCmdRead || command == kCmdWrite ||
                              command == kCmdVerify || command == kCmdErase ||
                              command == kCmdHardwareTest || command == kCmdWiring;
        EXPECT_EQ(isChipWork(command), chipWork) << command;
    }
    const struct {
        Control control;
        bool chipWork;
    } controls[] = {
        {Control::LoadButton, false},  {Control::SaveButton, false},
        {Control::ReadButton, true},   {Control::WriteButton, true},
        {Control::VerifyButton, true}, {Control::HexViewButton, false},
        {Control::LP, false},          {Control::CP, false},
        {Control::CodeMemBox, false},  {Control::GroupBox, false},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(isChipWork(c.control), c.chipWork) << static_cast<int>(c.control);
    }
}

TEST(CommandTable, EachFuseControlIsItsOwnControl) {
    const struct {
        FuseControl fuse;
        Control control;
    } cases[] = {
        {f8x::LP, Control::LP}, {f8x::XT, Control::XT},       {f8x::HS, Control::HS},
        {f8x::RC, Control::RC}, {f8x::PWRTE, Control::PWRTE}, {f8x::WDTE, Control::WDTE},
        {f8x::CP, Control::CP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(controlOfFuse(c.fuse), c.control) << static_cast<int>(c.fuse);
        const CommandRow* row = controlRow(c.control);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->fuse, c.fuse);
    }
}

}  // namespace
}  // namespace burnet
