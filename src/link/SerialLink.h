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
#include <optional>
#include <string>
#include <vector>

#include "link/LinkState.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLinkState.h"

namespace burnet {

// How long a wait for one acknowledgement may last.
inline constexpr uint32_t kReplyTimeoutMs = 100000;
// The line's rate when a port is opened, and the rate of a programmer that
// has not said who it is.
inline constexpr uint32_t kBoardBaseBaud = 19200;
// After a board's announcement: how long its answer to a "6P" it did take
// may be in coming (its power-up of the chip and the line), before the link
// takes the frame as lost and sends it again; and how many announcements
// (resets) one wait for "6P" follows.
inline constexpr uint32_t kAnswerAfterAnnouncementMs = 150;
inline constexpr int kMaxAnnouncementsAwaited = 3;
// The rate a board that says who it is is switched to: the fastest that the
// ATmega328P at 16 MHz (double speed, divisor 2) and the USB bridges of the
// Uno (16U2), the Nano clones (CH340) and the old Nano (FT232R) all make
// exactly.
inline constexpr uint32_t kBoardFastBaud = 1000000;
// How long after the board's answer to the line-speed frame, and after its
// acknowledgement of "6O", the host waits on the line before it sends at the
// new rate or closes the port (the board switches within 4 ms).
inline constexpr uint32_t kBoardSpeedSettleMs = 20;
// How long the link waits for the board to say who it is before an entry
// only the board can make: the reset of the opening and a bootloader's wait.
inline constexpr uint32_t kIdentifyWaitMs = 3000;

// vppFirst: the chip wants VPP on MCLR before VDD. A board that has said who
// it is is asked for that order with its entry-order frame; any other
// programmer gets exactly the frames it always gets and enters as it does.
void serialEnterProgramMode(LinkState& s, bool vppFirst = false);
// The same for a chip's whole entry: one that only the programmer board can
// make (9 V, low-voltage programming) has the board say who it is before any
// "6P" and is set with its voltage frame; a programmer that does not say
// who it is within kIdentifyWaitMs is refused before any chip work.
void serialEnterProgramMode(LinkState& s, const MclrWaits& waits);
// Enters programming mode again on the open line of a board that has said
// who it is, without leaving it first: its "6P" takes MCLR low with VDD
// kept, then up to VPP again, which starts the chip's address counter from
// 0, and the line keeps its rate. For chips entered VDD first only. False,
// with nothing sent, when the line is not such a board's; true otherwise,
// after a failure too (its box shown, both flags set).
bool serialEnterAgain(LinkState& s);
void serialLeaveProgramMode(LinkState& s);
void serialSendCommand(LinkState& s, uint8_t command);
void serialSendDataWord(LinkState& s, uint16_t word);
// The word the programmer read (0 to 0x3FFF); -1 after a failure.
int32_t serialReadDataWord(LinkState& s);

// Failed: a line of the board ended the wait (its fault or announcement after
// the entry, a line longer than any it sends): its box shown, the port
// closed, both flags set.
enum class ReplyResult { Acknowledged, TimedOut, Failed };

// Waits for one acknowledgement on the open port, skipping replies that are
// not one. A time-out sets linkTimeout and writes "Communication error with
// programmer" into statusText without showing it; a line that has gone is
// such a time-out at once. On a closed port it sets linkTimeout and reports a
// time-out at once.
ReplyResult awaitReply(LinkState& s);

bool serialPortOpen(const LinkState& s);

// Sends one of the board's frames ('#', letter, payload as hex digits, and
// for a board of the checked protocol the frame's number and check, CR) and
// waits for the board's line that answers it; the line without its number,
// check and LF CR, or nothing after a failure (a time-out: the link's box,
// the port closed, both flags; a refusal: the invalid-reply box, both
// flags). A checked frame whose answer does not arrive whole is sent again,
// up to 3 times, and then fails as a line that is unreliable. workMs: how
// long the board works on the chip for the frame, at most.
std::optional<std::string> exchangeBoardFrame(LinkState& s, char letter,
                                              const std::vector<uint8_t>& payload,
                                              uint32_t workMs = 0);

// Closes the port if it is still open; the program does this at its end.
void closeSerialPort(LinkState& s);

// Ends a session of chip work (a command of the command-line tool, the
// window's Read, Write or Erase): the port is closed if it is still open and
// the session's hold on it let go, so another program may have it.
void endSerialSession(LinkState& s);

}  // namespace burnet
