// The desktop program: one main window over the printer-port adapter or the
// serial programmer, with the ports mapped as the environment says
// (BURNET_LPT_278=sim:chip.sim runs it on the emulated chip, in real time).

#include <QApplication>
#include <memory>
#include <string>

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
    QApplication app(argc, argv);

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
