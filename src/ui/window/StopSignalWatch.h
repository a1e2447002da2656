// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that ask the desktop program to stop (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), turned into a close of the main window: chip work that runs is
// not cut off but ends first, as for the close box, so that the chip leaves
// programming mode and the port is let go; a stalled serial wait ends at
// once. The handler only writes the signal's number to a pipe, which the
// window thread watches; the program then ends with 128 + the number.

#include <QObject>

class QSocketNotifier;

namespace burnet {

class MainWindow;

class StopSignalWatch : public QObject {
    Q_OBJECT
public:
    // Catches the four signals from now on, but for those the program was
    // started with ignored (nohup); one watch at a time.
    explicit StopSignalWatch(QObject* parent = nullptr);
    ~StopSignalWatch() override;

    // The first of the signals that came, 0 while none has.
    int signal() const { return first_; }

    // The status the program ends with: 128 + the signal, or ok while none came.
    int exitStatus(int ok) const { return first_ != 0 ? 128 + first_ : ok; }

    // Each signal that comes closes window.
    void closeOnSignal(MainWindow& window);

signals:
    void stopAsked(int signal);

private:
    void readPipe();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    int first_ = 0;
};

}  // namespace burnet
