// The desktop program: one main window over the printer-port adapter or the
// serial programmer, with the ports mapped as the environment says
// (BURNET_LPT_278=sim:chip.sim runs it on the emulated chip, in real time).

#include <QApplication>
#include <memory>

#include "app/programmer/Programmer.h"
#include "ui/window/Dialogs.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtUserInterface.h"

using namespace burnet;

int main(int argc, char** argv) {
    QApplication app(argc, argv);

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
