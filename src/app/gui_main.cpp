// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: one main window over the printer-port adapter or the
// serial programmer, with the ports mapped as the environment says
// (BURNET_LPT_278=sim:chip.sim runs it on the emulated chip, in real time).
// --help and --version answer before Qt starts, so they need no display;
// without a display the program says so in one line and ends with 1.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/DesktopArguments.h"
#include "app/SettingsFolder.h"
#include "app/programmer/Programmer.h"
#include "platform/SerialDeviceMapping.h"
#include "ui/window/Dialogs.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtUserInterface.h"
#include "ui/window/StopSignalWatch.h"

using namespace burnet;

namespace {

// While Qt starts, its messages are held back: when it finds no display it
// ends the program with a fatal message (and an abort); this program ends
// instead with one line of its own and status 1. Once Qt has started, the
// messages held back are printed and Qt's own handling comes back.
std::mutex startMessagesMutex;
std::vector<std::string> startMessages;

void onStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            std::fputs(
                "burnet: no display (DISPLAY is not set): start burnet from a desktop "
                "session, or use burnet-cli\n",
                stderr);
        } else {
            std::fprintf(stderr,
                         "burnet: the display %s cannot be opened: start burnet from a desktop "
                         "session, or use burnet-cli\n",
                         display);
        }
        std::_Exit(1);
    }
    std::lock_guard lock(startMessagesMutex);
    startMessages.push_back(message.toLocal8Bit().toStdString());
}

void endStartMessages() {
    qInstallMessageHandler(nullptr);
    std::lock_guard lock(startMessagesMutex);
    for (const std::string& message : startMessages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    startMessages.clear();
}

// The serial programmer's device as the person knows it: "COM3 (/dev/ttyUSB0)".
std::string serialProgrammerName() {
    const std::string path =
        serialDevicePath(kProgrammerSerialPort, serialMapping(kProgrammerSerialPort));
    return std::string(kProgrammerSerialPort) + (path.empty() ? "" : " (" + path + ")");
}

}  // namespace

int main(int argc, char** argv) {
    DesktopArguments arguments;
    switch (parseDesktopArguments(argc, argv, arguments)) {
        case DesktopStart::Help: std::fputs(desktopHelpText().c_str(), stdout); return 0;
        case DesktopStart::Version: std::fputs(desktopVersionText().c_str(), stdout); return 0;
        case DesktopStart::Run: break;
    }
    std::string settingsError;
    if (arguments.userSettings) {
        const std::string folder =
            userSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), settingsError);
        if (!folder.empty()) {
            enterSettingsFolder(folder, settingsError);
        }
    }

    int qtArgc = static_cast<int>(arguments.qtArguments.size()) - 1;
    qInstallMessageHandler(onStartMessage);
    QApplication app(qtArgc, arguments.qtArguments.data());
    endStartMessages();
    if (!settingsError.empty()) {
        std::fprintf(stderr, "burnet: %s\n", settingsError.c_str());
        QMessageBox::critical(nullptr, "Burnet Error", QString::fromStdString(settingsError));
        return 1;
    }

    // Ctrl-C, a hang-up, kill, the session's end: the window closes as for
    // its close box, and the status says which signal it was (128 + N).
    // Caught before any port is opened.
    StopSignalWatch stopSignals;

    // The emulated chip, when mapped, runs at a chip's own pace.
    QtUserInterface ui;
    const std::unique_ptr<Programmer> programmer =
        openProgrammer(desktopPortChoice(), {.ui = &ui, .time = ProgrammerTime::Real});
    QtDialogs dialogs;

    bool cutShort = false;
    {
        MainWindow window(programmer->state(), ui, dialogs);
        QObject::connect(&window, &MainWindow::quitRequested, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        stopSignals.closeOnSignal(window);
        window.watchSerialLink(serialProgrammerName());
        std::string noFolder;
        window.useWindowSettings(windowSettingsFile(
            userSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), noFolder)));
        dialogs.keepUnownedAbove(&window);
        window.show();
        window.start();
        // A close during start-up (a box of its own) came before the loop.
        if (window.isVisible()) {
            app.exec();
        }
        // Chip work that a close cut short: said where the program was started too.
        cutShort = window.workCutShort();
        if (cutShort) {
            std::fprintf(stderr, "burnet: %s\n", window.cutShortReport().c_str());
        }
    }
    return stopSignals.exitStatus(cutShort ? 1 : 0);
}
