// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StopSignals.h"

#include <signal.h>

#include <initializer_list>

namespace burnet {

namespace {

volatile sig_atomic_t caught = 0;

void onStopSignal(int number) {
    if (caught == 0) {
        caught = number;
    }
}

}  // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // A signal the program was started with ignored (nohup, a shell's
        // background job) stays ignored.
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(number, &action, nullptr);
    }
}

int stopSignal() {
    return caught;
}

void clearStopSignal() {
    caught = 0;
}

}  // namespace burnet
