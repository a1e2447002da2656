// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT),
// caught so that chip work ends cleanly instead of where the signal finds
// it: the running operation leaves programming mode, the port is closed and
// let go, and the program ends with status 128 + the signal's number. The
// waits of the clock and of the serial link end early once one has come.

namespace burnet {

// Catches the four signals from now on, but for those the program was
// started with ignored (nohup). Interrupted system calls are not restarted,
// so that a wait sees the signal at once.
void catchStopSignals();

// The first of them that came, 0 while none has.
[[nodiscard]] int stopSignal();

// Forgets a signal that came (for tests, which stop more than once).
void clearStopSignal();

}  // namespace burnet
