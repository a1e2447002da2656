// The desktop program: one main window over the printer-port adapter or the
// serial programmer, with the ports mapped as the environment says
// (BURNET_LPT_278=sim:chip.sim runs it on the emulated chip, in real time).
// --help and --version answer before Qt starts, so they need no display.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/DesktopArguments.h"
#include "app/SettingsFolder.h"
#include "app/programmer/Programmer.h"
#include "ui/window/Dialogs.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtUserInterface.h"

using namespace burnet;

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
    QApplication app(qtArgc, arguments.qtArguments.data());
    if (!settingsError.empty()) {
        std::fprintf(stderr, "burnet: %s\n", settingsError.c_str());
        QMessageBox::critical(nullptr, "Burnet Error", QString::fromStdString(settingsError));
        return 1;
    }

    // The emulated chip, when mapped, runs at a chip's own pace.
    QtUserInterface ui;
    const std::unique_ptr<Programmer> programmer =
        openProgrammer(desktopPortChoice(), {.ui = &ui, .time = ProgrammerTime::Real});
    QtDialogs dialogs;

    {
        MainWindow window(programmer->state(), ui, dialogs);
        QObject::connect(&window, &MainWindow::quitRequested, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        window.show();
        window.start();
        app.exec();
    }
    return 0;
}
