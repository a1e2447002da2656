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

#include "chip/State.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "sim/EmulatedAdapter.h"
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
    std::string chooseFile(const std::string& path, bool save, QWidget*) override {
        shownOn.push_back(std::this_thread::get_id());
        return script_.chooseFile(path, save);
    }
    std::vector<std::thread::id> shownOn;

private:
    ScriptedUi& script_;
};

// The emulated adapter, with the bases it was opened at and the bytes written.
class WatchedPort final : public PortIo {
public:
    explicit WatchedPort(PortIo& target) : target_(target) {}
    uint8_t readData() override { return target_.readData(); }
    void writeData(uint8_t value) override {
        writes.push_back(value);
        target_.writeData(value);
    }
    uint8_t readStatus() override { return target_.readStatus(); }
    std::vector<uint8_t> writes;

private:
    PortIo& target_;
};

class GuiTest : public ::testing::Test {
protected:
    explicit GuiTest(sim::ChipKind kind = sim::ChipKind::PIC16C84)
        : chip(kind),
          adapter(chip, clock),
          watched(adapter),
          ports([this](uint32_t base, PortOpenFailure&) {
              openedBases.push_back(base);
              return std::unique_ptr<PortIo>(new BorrowedPort(watched));
          }),
          state(clock, ports, ui),
          dialogs(script) {}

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
    VirtualClock clock;
    sim::EmulatedChip chip;
    sim::EmulatedAdapter adapter;
    WatchedPort watched;
    std::vector<uint32_t> openedBases;
    PortBank ports;
    QtUserInterface ui;
    State state;
    ScriptedUi script;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

}  // namespace burnet::test
