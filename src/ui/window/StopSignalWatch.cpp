// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/StopSignalWatch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <initializer_list>

#include "ui/window/MainWindow.h"

namespace burnet {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The pipe's write end, for the handler.
volatile sig_atomic_t signalPipe = -1;

void onStopSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
    errno = saved;
}

}  // namespace

StopSignalWatch::StopSignalWatch(QObject* parent) : QObject(parent) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    signalPipe = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPipe(); });

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Qt's loop and the chip worker's waits take a call that was interrupted
    // up again; the window, not the waits, does the stopping here.
    action.sa_flags = SA_RESTART;
    for (const int number : kStopSignals) {
        // A signal the program was started with ignored (nohup, a shell's
        // background job) stays ignored.
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(number, &action, nullptr);
    }
}

StopSignalWatch::~StopSignalWatch() {
    if (pipe_[1] < 0) {
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int number : kStopSignals) {
        struct sigaction now {};
        if (sigaction(number, nullptr, &now) == 0 && now.sa_handler == onStopSignal) {
            sigaction(number, &fallback, nullptr);
        }
    }
    signalPipe = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void StopSignalWatch::closeOnSignal(MainWindow& window) {
    connect(this, &StopSignalWatch::stopAsked, &window, [&window] { window.closeForStopSignal(); });
}

void StopSignalWatch::readPipe() {
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(pipe_[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (first_ == 0) {
                first_ = bytes[i];
            }
            emit stopAsked(bytes[i]);
        }
    }
}

}  // namespace burnet
