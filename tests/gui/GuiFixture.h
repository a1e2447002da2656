// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real main window on Qt's offscreen platform, over the emulated chip on
// the virtual clock, with boxes and file choosers answered by a script.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <memory>
#include <thread>
#include <vector>

#include "app/programmer/Programmer.h"
#include "sim/EmulatedChip.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "ui/window/Dialogs.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtUserInterface.h"

namespace burnet::test {

// Boxes and choosers answered from a ScriptedUi's script, remembering which
// thread showed them and whether they had an owner.
class ScriptedDialogs final : public Dialogs {
public:
    explicit ScriptedDialogs(ScriptedUi& script) : script_(script) {}
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                         QWidget* owner) override {
        shownOn.push_back(std::this_thread::get_id());
        return script_.messageBox(text, title, style, owner != nullptr);
    }
    std::optional<std::string> askText(const std::string& text, const std::string& title,
                                       const std::string& initial, QWidget*) override {
        shownOn.push_back(std::this_thread::get_id());
        return script_.askText(text, title, initial);
    }
    std::string chooseFile(const std::string& path, bool save, QWidget*) override {
        shownOn.push_back(std::this_thread::get_id());
        return script_.chooseFile(path, save);
    }
    std::vector<std::thread::id> shownOn;

private:
    ScriptedUi& script_;
};

// The bytes written to the emulated adapter, by every port opened on it.
class WatchedPort final : public PortIo {
public:
    WatchedPort(std::unique_ptr<PortIo> target, std::vector<uint8_t>& writes)
        : target_(std::move(target)), writes_(writes) {}
    uint8_t readData() override { return target_->readData(); }
    void writeData(uint8_t value) override {
        writes_.push_back(value);
        target_->writeData(value);
    }
    uint8_t readStatus() override { return target_->readStatus(); }

private:
    std::unique_ptr<PortIo> target_;
    std::vector<uint8_t>& writes_;
};

struct WrittenBytes {
    std::vector<uint8_t> writes;
};

class GuiTest : public ::testing::Test {
protected:
    explicit GuiTest(sim::ChipKind kind = sim::ChipKind::PIC16C84)
        : chip(kind),
          programmer(openProgrammer(guiPortChoice(),
                                    {.ui = &ui,
                                     .time = ProgrammerTime::Virtual,
                                     .chip = &chip,
                                     .tap =
                                         [this](uint32_t base, std::unique_ptr<PortIo> port) {
                                             openedBases.push_back(base);
                                             return std::make_unique<WatchedPort>(std::move(port),
                                                                                  watched.writes);
                                         }})),
          clock(*programmer->virtualClock()),
          ports(programmer->ports()),
          state(programmer->state()),
          dialogs(script) {}

    // The emulated adapter, with no port selected until start-up selects one.
    static PortChoice guiPortChoice() {
        PortChoice choice = emulatedChipChoice();
        choice.portAddress = 0;
        return choice;
    }

    void SetUp() override {
        ASSERT_TRUE(settings.ok());
        window = std::make_unique<MainWindow>(state, ui, dialogs, settings.path());
        window->show();
        window->start();
    }

    void TearDown() override {
        waitUntilIdle();
        window.reset();
    }

    // Lets the window thread run until the chip worker has finished.
    void waitUntilIdle() {
        while (window && window->busy()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QCoreApplication::processEvents();
    }

    void click(Control control) {
        QAbstractButton* button = window->control(control);
        ASSERT_NE(button, nullptr);
        button->click();
    }

    TempDir settings;  // holds no "brn.ini" unless a test writes one
    sim::EmulatedChip chip;
    WrittenBytes watched;  // the bytes written to the adapter
    std::vector<uint32_t> openedBases;
    QtUserInterface ui;
    std::unique_ptr<Programmer> programmer;
    VirtualClock& clock;
    PortBank& ports;
    State& state;
    ScriptedUi script;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

}  // namespace burnet::test
