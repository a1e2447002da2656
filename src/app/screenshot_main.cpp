// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the two windows for the documentation: the main window after a
// Read of the emulated chip, and the hex view beside it.
//
//   burnet-screenshot OUTDIR     writes OUTDIR/main-window.png and OUTDIR/hex-view.png
//
// tools/screenshot runs it under Xvfb. The chip is emulated in memory on the
// virtual clock, so the Read takes no time and no port or file is touched.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "app/programmer/Programmer.h"
#include "sim/EmulatedChip.h"
#include "ui/window/Dialogs.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtUserInterface.h"

using namespace burnet;

namespace {

// A small program in the chip, so that the view has something to show.
void fillChip(sim::EmulatedChip& chip) {
    const char text[] = "Burnet 84 - PIC16F84 programmer.";
    for (uint32_t w = 0; w < 256; ++w) {
        chip.setProgramWord(w, static_cast<uint16_t>((0x3000 + w * 37) & 0x3FFF));
    }
    for (uint32_t c = 0; c + 1 < sizeof text; ++c) {
        chip.setDataCell(c, static_cast<uint8_t>(text[c]));
    }
    chip.setConfigWord(0x2007, 0x3FF1);
}

bool save(QWidget* widget, const QString& path) {
    if (!widget->grab().save(path, "PNG")) {
        std::fprintf(stderr, "burnet-screenshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Never shown: the Read asks nothing.
class NoDialogs final : public Dialogs {
public:
    BoxAnswer messageBox(const std::string&, const std::string&, BoxStyle, QWidget*) override {
        return BoxAnswer::Cancel;
    }
    std::string chooseFile(const std::string& path, bool, QWidget*) override { return path; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: burnet-screenshot OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    sim::EmulatedChip chip(sim::ChipKind::PIC16F84);
    fillChip(chip);
    QtUserInterface ui;
    PortChoice choice = emulatedChipChoice();
    choice.portAddress = 0;  // start-up selects the port from the options
    const std::unique_ptr<Programmer> programmer =
        openProgrammer(choice, {.ui = &ui, .time = ProgrammerTime::Virtual, .chip = &chip});
    State& state = programmer->state();
    NoDialogs dialogs;
    QDir settings(QDir::temp().filePath("burnet-screenshot-settings"));
    settings.mkpath(".");

    MainWindow window(state, ui, dialogs, settings.path().toStdString());
    window.show();
    window.start();
    window.setSelectedDevice(1);
    window.deviceChosen();
    window.clickOn(Control::ReadButton);
    while (window.busy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    window.clickOn(Control::HexViewButton);
    HexView* view = window.hexView();
    view->move(window.frameGeometry().right() + 10, window.y());
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const bool ok = save(&window, out + "/main-window.png") && save(view, out + "/hex-view.png");
    return ok ? 0 : 1;
}
