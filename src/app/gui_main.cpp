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
#include "chip/State.h"
#include "link/SerialLink.h"
#include "link/SerialLinkState.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "platform/PrinterPortOpener.h"
#include "sim/SimPort.h"
#include "sim/serial/SimSerialDevice.h"
#include "ui/window/Dialogs.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtUserInterface.h"

using namespace burnet;

namespace {

// The emulated adapter for a "sim" mapping, on the program's clock.
SimPortFactory simPortFactory(Clock& clock) {
    return [&clock](const std::string& value, PortOpenFailure& failure) {
        sim::SimSpec simSpec;
        std::string error;
        if (!sim::parseSimMapping(value, simSpec, error)) {
            failure.reason = error;
            return std::unique_ptr<PortIo>();
        }
        return sim::openSimPort(simSpec, clock, failure);
    };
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
    QApplication app(qtArgc, arguments.qtArguments.data());
    if (!settingsError.empty()) {
        std::fprintf(stderr, "burnet: %s\n", settingsError.c_str());
        QMessageBox::critical(nullptr, "Burnet Error", QString::fromStdString(settingsError));
        return 1;
    }

    // The emulated chip, when mapped, runs at a chip's own pace.
    SteadyClock clock;
    PortBank ports(makePrinterPortOpener(systemPortEnvironment(), simPortFactory(clock)));
    SerialLinkState serial(sim::programmerSerialOpener(clock));
    QtUserInterface ui;
    State state(clock, ports, ui);
    state.serial = &serial;
    QtDialogs dialogs;

    {
        MainWindow window(state, ui, dialogs);
        QObject::connect(&window, &MainWindow::quitRequested, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        window.show();
        window.start();
        app.exec();
    }

    closeSerialPort(state);
    ports.release();
    return 0;
}
