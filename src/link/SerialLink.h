// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial side of the five primitives: an intelligent programmer on the
// serial port "COM3", one short frame per primitive, each acknowledged by
// reply lines that end in O, K, LF, CR.
//
// To use it, give the LinkState a SerialLinkState with an opener:
//     SerialLinkState serial(termiosSerialOpener());
//     state.serial = &serial;
// Without one, every serial selection fails as a port that cannot be opened.

#include <cstdint>

#include "link/LinkState.h"
#include "link/SerialLinkState.h"

namespace burnet {

// How long a wait for one acknowledgement may last.
inline constexpr uint32_t kReplyTimeoutMs = 100000;

void serialEnterProgramMode(LinkState& s);
void serialLeaveProgramMode(LinkState& s);
void serialSendCommand(LinkState& s, uint8_t command);
void serialSendDataWord(LinkState& s, uint16_t word);
// The word the programmer read (0 to 0x3FFF); -1 after a failure.
int32_t serialReadDataWord(LinkState& s);

enum class ReplyResult { Acknowledged, TimedOut };

// Waits for one acknowledgement on the open port, skipping replies that are
// not one. A time-out sets linkTimeout and writes "Communication error with
// programmer" into statusText without showing it; a line that has gone is
// such a time-out at once. On a closed port it sets linkTimeout and reports a
// time-out at once.
ReplyResult awaitReply(LinkState& s);

bool serialPortOpen(const LinkState& s);

// Closes the port if it is still open; the program does this at its end.
void closeSerialPort(LinkState& s);

// Ends a session of chip work (a command of the command-line tool, the
// window's Read, Write or Erase): the port is closed if it is still open and
// the session's hold on it let go, so another program may have it.
void endSerialSession(LinkState& s);

}  // namespace burnet
