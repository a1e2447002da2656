// SPDX-License-Identifier: GPL-3.0-or-later
// "Enable Save and Verify" in the Options menu: off as shipped, kept in the
// window's own settings file; on, Save writes the buffer to a file and
// Verify compares the emulated chip with the buffer and says what differs.

#include <QMenu>
#include <QMenuBar>
#include <fstream>
#include <sstream>

#include "chip/VerifySession.h"
#include "gui/GuiFixture.h"
#include "ui/window/WindowSettings.h"

namespace burnet::test {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WindowSettingsFile, EachSettingIsKeptAndReadBack) {
    const WindowSettings cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const WindowSettings& wanted : cases) {
        TempDir home;
        // The folder is made when it is missing.
        const std::string file = windowSettingsFile(home.path() + "/config/burnet");
        std::string error;
        ASSERT_TRUE(saveWindowSettings(file, wanted, error)) << error;
        EXPECT_EQ(loadWindowSettings(file), wanted) << fileText(file);
    }
}

TEST(WindowSettingsFile, WhatItDoesNotSayKeepsTheDefaults) {
    TempDir home;
    EXPECT_EQ(loadWindowSettings(home.file("missing.conf")), WindowSettings{});
    const struct {
        const char* text;
        WindowSettings read;
    } cases[] = {
        {"", {}},
        {"save_and_verify=1\n", {true, false}},
        {" low_voltage = 1 \r\n", {false, true}},
        {"save_and_verify=yes\nlow_voltage=2\n", {}},
        {"# a note\nunknown=1\nsave_and_verify\n=1\nlow_voltage=1", {false, true}},
        {"save_and_verify=1\nsave_and_verify=0\n", {}},
    };
    for (const auto& c : cases) {
        std::ofstream(home.file("window.conf"), std::ios::binary) << c.text;
        EXPECT_EQ(loadWindowSettings(home.file("window.conf")), c.read) << c.text;
    }
}

TEST(WindowSettingsFile, AFolderThatCannotBeMadeIsReportedAndNothingWritten) {
    TempDir home;
    std::ofstream(home.file("plain")) << "x";
    std::string error;
    EXPECT_FALSE(
        saveWindowSettings(home.file("plain") + "/burnet/window.conf", {true, true}, error));
    EXPECT_NE(error.find("settings folder"), std::string::npos) << error;
    EXPECT_EQ(fileText(home.file("plain")), "x");
}

class SaveAndVerifyTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        settingsFile = windowSettingsFile(settings.path() + "/burnet");
        window->useWindowSettings(settingsFile);
    }

    void expectOffered(bool offered) {
        EXPECT_EQ(window->control(Control::SaveButton)->isEnabled(), offered);
        EXPECT_EQ(window->control(Control::VerifyButton)->isEnabled(), offered);
        for (int command : {kCmdSave, kCmdSaveAs, kCmdVerify}) {
            EXPECT_EQ(window->menuAction(command)->isEnabled(), offered) << command;
        }
        EXPECT_EQ(window->menuAction(kCmdSaveAndVerify)->isChecked(), offered);
    }

    std::string settingsFile;
};

TEST_F(SaveAndVerifyTest, TheItemEndsTheOptionsMenuIsOffAsShippedAndIsKept) {
    QMenu* options = nullptr;
    for (QAction* popup : window->menuBar()->actions()) {
        if (popup->text() == "&Options") {
            options = popup->menu();
        }
    }
    ASSERT_NE(options, nullptr);
    ASSERT_FALSE(options->actions().isEmpty());
    EXPECT_EQ(options->actions().back(), window->menuAction(kCmdSaveAndVerify));
    EXPECT_EQ(options->actions().back()->text(), "Enable Save and Verify");
    expectOffered(false);

    window->menuAction(kCmdSaveAndVerify)->trigger();
    expectOffered(true);
    EXPECT_TRUE(loadWindowSettings(settingsFile).saveAndVerify);
    // brn.ini is the Options record's alone: the setting is not in it.
    EXPECT_FALSE(std::ifstream(settings.file("brn.ini")).good());

    // The next start finds it on.
    window.reset();
    GuiTest::SetUp();
    window->useWindowSettings(settingsFile);
    expectOffered(true);
    window->menuAction(kCmdSaveAndVerify)->trigger();
    expectOffered(false);
    EXPECT_FALSE(loadWindowSettings(settingsFile).saveAndVerify);
}

TEST_F(SaveAndVerifyTest, OffTheSaveAndVerifyCommandsDoNothing) {
    window->menuAction(kCmdSave)->trigger();
    window->chooseCommand(kCmdSaveAs);
    window->chooseCommand(kCmdVerify);
    waitUntilIdle();
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(script.boxes.empty());
    EXPECT_EQ(window->statusText(), "Welcome to (Win-) Burnet 84");
}

TEST_F(SaveAndVerifyTest, SaveWritesTheBufferFromTheButtonAndBothItems) {
    window->menuAction(kCmdSaveAndVerify)->trigger();
    state.image.putWord(codeOffset(3), 0x2ABC);
    const struct {
        const char* file;
        std::function<void()> save;
    } ways[] = {
        {"button.hex", [&] { click(Control::SaveButton); }},
        {"save.hex", [&] { window->menuAction(kCmdSave)->trigger(); }},
        {"saveas.hex", [&] { window->menuAction(kCmdSaveAs)->trigger(); }},
    };
    for (const auto& way : ways) {
        script.chosenPaths.push_back(settings.file(way.file));
        way.save();
        waitUntilIdle();
        EXPECT_EQ(window->statusText(), "Saving Buffer complete...") << way.file;
        // Word 3 at byte address 6 of the first line, low byte first: BC 2A.
        EXPECT_NE(fileText(settings.file(way.file)).find(":10000000000000000000BC2A"),
                  std::string::npos)
            << way.file << "\n"
            << fileText(settings.file(way.file));
    }
}

TEST_F(SaveAndVerifyTest, VerifySaysWhatDiffersAndKeepsTheBuffer) {
    window->menuAction(kCmdSaveAndVerify)->trigger();
    for (uint32_t w = 0; w < 1024; ++w) {
        chip.setProgramWord(w, static_cast<uint16_t>((w * 5 + 3) & 0x3FFF));
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        chip.setDataCell(c, static_cast<uint8_t>(c ^ 0x5A));
    }
    chip.setConfigWord(0x2007, 0x3FF1);
    click(Control::ReadButton);
    waitUntilIdle();
    ASSERT_EQ(window->statusText(), "Reading config complete...");

    // The buffer as read: nothing differs, and no box says so.
    click(Control::VerifyButton);
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), kVerifyMatched);
    EXPECT_TRUE(script.boxes.empty());

    // A program word, a cell and the configuration word changed in the buffer.
    state.image.putWord(codeOffset(0x10), 0x1234);
    state.image.put(dataOffset(2), 0x99);
    state.image.putWord(configOffset(0x2007), 0x3FF9);
    const auto buffer = state.image.snapshot();
    window->menuAction(kCmdVerify)->trigger();
    waitUntilIdle();
    EXPECT_EQ(window->statusText(), kVerifyDiffered);
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].title, kVerifyTitle);
    EXPECT_EQ(script.boxes[0].text,
              "3 locations differ between the buffer and the chip:\n\n"
              "0x0010: buffer 0x1234, chip 0x0053\n"
              "0x2007: buffer 0x3FF9, chip 0x3FF1\n"
              "0x2102: buffer 0x99, chip 0x58 (cell 2)\n");
    EXPECT_EQ(state.image.snapshot(), buffer) << "the buffer is not the chip's";
}

}  // namespace
}  // namespace burnet::test
