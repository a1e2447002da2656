// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SerialLink.h"

#include "link/BoardLines.h"
#include "platform/HexDigit.h"

#include <cstdio>
#include <initializer_list>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/StopSignals.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kFrameStart = '6';
// The entry-order frame's payload for VPP on MCLR before VDD.
constexpr uint8_t kEntryVppFirst = 1;
// The voltage frame's modes and PGM pins.
constexpr uint8_t kVoltage9V = 1;
constexpr uint8_t kVoltageLow = 2;
constexpr uint8_t kVoltageKey = 3;
constexpr uint8_t kVoltage11V = 4;
constexpr uint8_t kPgmRb4 = 1;
constexpr uint8_t kPgmRb3 = 2;
// The voltage frame's third byte: the chip takes 9 V at most, or any VPP.
constexpr uint8_t kCeilingAny = 0;
constexpr uint8_t kCeiling9V = 1;

constexpr char kErrorTitle[] = "Burnet Error";
constexpr char kOpenFailed[] = "Fatal error:\n\nCould not open com port !!!\n\n";
constexpr char kTimeoutsFailed[] = "Fatal error:\n\nCould not set timeouts !!!\n\n";
constexpr char kParamsFailed[] = "Fatal error:\n\nCould not set params !!!\n\n";
constexpr char kTimedOut[] = "Fatal error:\n\nTimeout at com port !!!\n\n";
constexpr char kNotInitialized[] = "Fatal error:\n\nCould not initialize programmer !!!";
constexpr char kInvalidReply[] = "Fatal error:\n\nInvalid reply from programmer !!!\n\n";
constexpr char kUnreliableLine[] =
    "Fatal error:\n\nThe line to the programmer board is unreliable: a frame and its answer did "
    "not arrive whole in 4 tries.\nCheck the USB cable and its port; burnet-cli --plain-frames "
    "uses the serial link's own frames, one per step.\n\n";
// How long the way out after a stop signal waits for the acknowledgement of "6O".
constexpr uint32_t kLeaveOnStopMs = 1000;
// How long a wait for the answer to "6P" hears nothing before it sends the
// frame again.
constexpr uint32_t kEntryResendMs = 1000;
// Tries of one checked frame, the first included.
constexpr int kBoardFrameTries = 4;
constexpr uint32_t kBoardAnswerSlackMs = 1500;

void fatalBox(LinkState& s, const char* text) {
    s.ui->messageBox(text, kErrorTitle, BoxStyle::Error, false);
}

void closePort(LinkState& s) {
    if (s.serial) {
        s.serial->port.reset();
    }
}

// The open port, or nullptr. A primitive on a port that is not open touches
// nothing and stops the running chip operation at its next test point; the
// failure that closed the port (or kept it from opening) has already been
// shown and has set sessionFailed.
SerialDevice* openPortOrStop(LinkState& s) {
    if (!s.serial || !s.serial->port) {
        s.linkTimeout = 1;
        return nullptr;
    }
    return s.serial->port.get();
}

// One frame in one write. The link relies on the replies, not on the write's
// result: a frame that did not go out shows as a reply that never comes.
void sendFrame(SerialDevice& port, std::initializer_list<uint8_t> frame) {
    [[maybe_unused]] const bool sent = port.write(frame.begin(), frame.size());
}

// Takes a received byte; true when it completed the board's announcement.
bool takeByte(SerialLinkState& l, uint8_t byte) {
    const bool replyStarts = l.currentReply.ended || l.currentReply.length == 0;
    for (size_t i = 0; i + 1 < kReplyWindowSize; ++i) {
        l.replyWindow[i] = l.replyWindow[i + 1];
    }
    l.replyWindow[kReplyWindowSize - 1] = byte;

    CurrentReply& r = l.currentReply;
    if (r.ended) {
        r.length = 0;
        r.total = 0;
        r.ended = false;
    }
    if (r.length == kCurrentReplyKept) {
        for (size_t i = 0; i + 1 < kCurrentReplyKept; ++i) {
            r.bytes[i] = r.bytes[i + 1];
        }
        --r.length;
    }
    r.bytes[r.length++] = byte;
    ++r.total;
    r.ended = byte == kCr;

    if (!takeBoardLineByte(l.boardLines, byte, replyStarts)) {
        return false;
    }
    const std::string& line = l.boardLines.last;
    if (line.size() >= 2 && line[1] == kBoardFault) {
        // The board's fault line: what it measured, for the person to read.
        const std::optional<CheckedLine> checked = checkedLine(line);
        l.boardFault = checked ? checked->body.substr(2) : line.substr(2);
        if (l.entered) {
            l.boardLeft = l.boardFault;
        }
        return false;
    }
    if (std::optional<BoardIdentity> board = identityInLine(line)) {
        l.board = std::move(board);
        const bool announced = line[1] == kBoardAnnounce;
        if (announced && l.entered) {
            l.boardLeft = "the programmer board has started afresh (a reset)";
        }
        return announced;
    }
    return false;
}

// A board line that ends the chip operation at once: the board's fault or
// announcement after the entry (it is no longer in programming mode), or a
// line longer than any the board sends.
void failOnBoardLine(LinkState& s, const std::string& what) {
    fatalBox(s, (std::string(kInvalidReply) + what + "\n\n").c_str());
    closePort(s);
    s.linkTimeout = 1;
    s.sessionFailed = 1;
}

// What of the line makes the chip operation fail at once; empty for nothing.
std::string boardLineFault(const SerialLinkState& l, uint64_t overlongBefore) {
    if (l.boardLines.overlong != overlongBefore) {
        return "the programmer sent a line longer than any it may send";
    }
    return l.boardLeft;
}

bool windowHoldsAcknowledgement(const SerialLinkState& l) {
    return l.replyWindow[3] == 'O' && l.replyWindow[4] == 'K' && l.replyWindow[5] == kLf &&
           l.replyWindow[6] == kCr;
}

// The word the programmer put before the acknowledgement that ends the
// current reply: exactly four hex digits in either case after the reply
// before, 0 to 0x3FFF; -1 when the reply holds anything else.
int32_t wordInReply(const CurrentReply& r) {
    if (r.length != kCurrentReplyKept || r.total != kCurrentReplyKept) {
        return -1;
    }
    int32_t word = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int digit = hexDigitValue(static_cast<char>(r.bytes[i]));
        if (digit < 0) {
            return -1;
        }
        word = word * 16 + digit;
    }
    return word <= 0x3FFF ? word : -1;
}

// The end of a primitive whose wait ran out.
void timedOut(LinkState& s) {
    // A wait ended by a stop signal, or given up by the person, is no fault
    // of the programmer's: whoever stopped it says so.
    const bool givenUp = s.serial && s.serial->port && s.serial->port->waitGivenUp();
    if (stopSignal() == 0 && !givenUp) {
        fatalBox(s, kTimedOut);
    }
    closePort(s);
    s.sessionFailed = 1;
}

// Awaits one acknowledgement; false after a failure (its box shown).
bool acknowledged(LinkState& s) {
    switch (awaitReply(s)) {
        case ReplyResult::Acknowledged: return true;
        case ReplyResult::TimedOut: timedOut(s); return false;
        case ReplyResult::Failed: return false;
    }
    return false;
}

// Sends a K or W frame and awaits its two acknowledgements.
void exchangeTwice(LinkState& s, std::initializer_list<uint8_t> frame) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return;
    }
    sendFrame(*port, frame);
    if (acknowledged(s)) {
        acknowledged(s);
    }
}

// Failed: the wait ended in a failure whose box has been shown.
enum class WaitEnd { Acknowledged, TimedOut, Announced, Failed };

// A wait for the answer to "6P" that sends the frame again while it is not
// answered: the board may still run at its fast rate (a host before this one
// was killed) or still be busy with a block.
struct EntryResend {
    bool vppFirst = false;  // the entry-order frame goes again before each "6P"
    int sent = 0;           // how often "6P" went again
    // The voltage frame's payload that goes again before each "6P"; empty for none.
    std::vector<uint8_t> voltage;
};

WaitEnd waitForReply(LinkState& s, bool endOnAnnouncement, EntryResend* resend = nullptr);

}  // namespace

ReplyResult awaitReply(LinkState& s) {
    switch (waitForReply(s, false)) {
        case WaitEnd::TimedOut: return ReplyResult::TimedOut;
        case WaitEnd::Failed: return ReplyResult::Failed;
        default: return ReplyResult::Acknowledged;
    }
}

namespace {

bool takesEntryOrder(const SerialLinkState& l);

// Sends "6P" once more, at 19200 baud and at the board's fast rate in turn.
void sendEntryAgain(LinkState& s, SerialDevice& port, EntryResend& resend) {
    SerialLinkState& l = *s.serial;
    const uint32_t baud =
        resend.sent % 2 == 0 && port.offersBaud(kBoardFastBaud) ? kBoardFastBaud : kBoardBaseBaud;
    if (baud != l.baud && port.setBaud(baud)) {
        l.baud = baud;
    }
    ++resend.sent;
    std::vector<uint8_t> bytes;
    if (!resend.voltage.empty() && l.board && l.board->protocolVersion >= kCheckedProtocol) {
        bytes = checkedFrame('V', resend.voltage, ++l.frameNumber);
    }
    if (resend.vppFirst && takesEntryOrder(l)) {
        // Without waiting for its answer, which the wait passes over.
        std::vector<uint8_t> order;
        if (l.board->protocolVersion >= kCheckedProtocol) {
            order = checkedFrame('E', {kEntryVppFirst}, ++l.frameNumber);
        } else {
            order = {static_cast<uint8_t>(kBoardLead), 'E', '0', '1', kCr};
        }
        bytes.insert(bytes.end(), order.begin(), order.end());
    }
    bytes.push_back(kFrameStart);
    bytes.push_back('P');
    [[maybe_unused]] const bool sent = port.write(bytes.data(), bytes.size());
}

// The wait of awaitReply; with endOnAnnouncement it also ends when a board
// announces that it has just started; with resend it sends "6P" again after
// each second in which nothing came.
WaitEnd waitForReply(LinkState& s, bool endOnAnnouncement, EntryResend* resend) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return WaitEnd::TimedOut;
    }
    SerialLinkState& l = *s.serial;
    const uint64_t overlongBefore = l.boardLines.overlong;
    const uint32_t start = s.clock->nowMs();
    uint32_t now = start;
    // A line that has gone cannot bring the acknowledgement: the wait ends
    // at once, as if its time were up.
    bool gone = false;
    uint32_t lastHeard = start;
    for (;;) {
        std::optional<uint8_t> byte;
        while (now - start < kReplyTimeoutMs) {
            byte = port->readByte();
            now = s.clock->nowMs();
            if (byte) {
                lastHeard = now;
                break;
            }
            // A line that has gone, or a program asked to stop: nothing
            // more is waited for.
            if (port->lineGone() || stopSignal() != 0) {
                gone = true;
                break;
            }
            if (resend && now - lastHeard >= kEntryResendMs) {
                sendEntryAgain(s, *port, *resend);
                lastHeard = now;
            }
            // Sleeps until a byte is there or the time is up (or the next
            // "6P" is due), instead of reading again and again.
            [[maybe_unused]] const bool readable =
                resend ? port->waitReadable(*s.clock, lastHeard, kEntryResendMs)
                       : port->waitReadable(*s.clock, start, kReplyTimeoutMs);
            now = s.clock->nowMs();
        }
        if (!byte) {
            break;
        }
        const bool announced = takeByte(l, *byte);
        if (const std::string fault = boardLineFault(l, overlongBefore); !fault.empty()) {
            failOnBoardLine(s, fault);
            return WaitEnd::Failed;
        }
        if (*byte == kCr && windowHoldsAcknowledgement(l)) {
            break;
        }
        if (announced && endOnAnnouncement) {
            return WaitEnd::Announced;
        }
    }
    if (gone || now - start >= kReplyTimeoutMs) {
        s.linkTimeout = 1;
        setStatus(s, "Communication error with programmer");
        return WaitEnd::TimedOut;
    }
    return WaitEnd::Acknowledged;
}

// Whether the programmer that answered may be asked for the order of its
// next entry: only a board that has said who it is knows the frame.
bool takesEntryOrder(const SerialLinkState& l) {
    return l.board && l.board->protocolVersion >= 1;
}

std::vector<uint8_t> rateBytes(uint32_t baud) {
    return {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
            static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)};
}

// The line-speed frame for the rate; false after a failure (its box shown).
// The answer must repeat the rate asked for.
bool askRate(LinkState& s, uint32_t baud) {
    s.serial->rateAsked = baud;
    const std::optional<std::string> line = exchangeBoardFrame(s, 'S', rateBytes(baud));
    s.serial->rateAsked = 0;
    if (!line) {
        return false;
    }
    char expected[16];
    std::snprintf(expected, sizeof expected, "#S%08X", static_cast<unsigned>(baud));
    if (*line != expected) {
        failOnBoardLine(s, "the programmer board answered the line speed with " + *line);
        return false;
    }
    return true;
}

// Asks the board for VPP on MCLR before VDD at its next "6P"; false after a
// failure (its box has been shown).
bool askVppFirst(LinkState& s) {
    return exchangeBoardFrame(s, 'E', {kEntryVppFirst}).has_value();
}

// How "6P" was answered: ready or not, and whether the entry it answered was
// asked for VPP first.
struct EntryAnswer {
    bool ready = false;
    bool vppFirst = false;
};

// Awaits the acknowledgement of "6P". A board reset by the opening of the
// port (DTR) loses the frame in its reset and its bootloader; our firmware
// announces itself when it starts, and a frame it has not had by then is
// sent again (after the entry-order frame, when VPP first is wanted: the
// reset has put the usual order back). A frame it did have is answered
// within its power-up time, so the link first lets that time pass in silence
// before it sends again.
// The board's voltage frame's payload for an entry only the board makes;
// empty for the entry every programmer makes (13 V, PGM held low). A board
// of the row protocol also hears that a 9 V chip takes no more (the byte
// stays with it until it says otherwise).
std::vector<uint8_t> voltagePayload(const MclrWaits& waits, const SerialLinkState& l) {
    const bool rows = l.board && l.board->protocolVersion >= kRowsProtocol;
    const uint8_t ceiling = waits.vppMv == kVpp9Mv ? kCeiling9V : kCeilingAny;
    uint8_t mode = 0;
    uint8_t pgm = 0;
    if (waits.lowVoltage && waits.lowVoltageKey != 0) {
        mode = kVoltageKey;
    } else if (waits.lowVoltage) {
        mode = kVoltageLow;
        pgm = waits.pgmSocketPin == kPgmPinRb3 ? kPgmRb3 : kPgmRb4;
    } else if (waits.vppMv == kVpp9Mv) {
        mode = kVoltage9V;
    } else if (waits.vppMv == kVpp11Mv) {
        mode = kVoltage11V;
    } else if (!(l.ceilingSaid && rows)) {
        return {};
    }
    // A 13 V chip after a 9 V one tells the board that this one takes 13 V.
    if (rows) {
        return {mode, pgm, ceiling};
    }
    return {mode, pgm};
}

// Whether the entry needs the voltage frame, and so a board that says who it is.
bool needsVoltageFrame(const MclrWaits& waits, const SerialLinkState& l) {
    return waits.lowVoltage || waits.vppMv == kVpp9Mv || waits.vppMv == kVpp11Mv || l.ceilingSaid;
}

WaitEnd awaitReady(LinkState& s, SerialDevice& port, bool vppFirst, EntryAnswer& answer,
                   const std::vector<uint8_t>& voltage = {}) {
    bool sentAgain = false;
    EntryResend resend;
    resend.voltage = voltage;
    for (int announcements = 0;; ++announcements) {
        resend.vppFirst = answer.vppFirst;
        resend.sent = 0;
        const WaitEnd end = waitForReply(s, announcements < kMaxAnnouncementsAwaited,
                                         s.serial->resendEntry ? &resend : nullptr);
        sentAgain = sentAgain || resend.sent > 0;
        if (end == WaitEnd::Announced) {
            // The board has started afresh: whatever order it was asked for is gone.
            answer.vppFirst = false;
            const uint32_t quietFrom = s.clock->nowMs();
            if (!port.waitReadable(*s.clock, quietFrom, kAnswerAfterAnnouncementMs)) {
                if (!voltage.empty() && !exchangeBoardFrame(s, 'V', voltage)) {
                    return WaitEnd::Failed;
                }
                if (vppFirst && takesEntryOrder(*s.serial)) {
                    if (!askVppFirst(s)) {
                        return WaitEnd::Failed;
                    }
                    answer.vppFirst = true;
                }
                sendFrame(port, {kFrameStart, 'P'});
                sentAgain = true;
            }
            continue;
        }
        // P before the acknowledgement: the programmer is ready.
        answer.ready = s.serial->replyWindow[2] == 'P';
        SerialLinkState& l = *s.serial;
        if (end == WaitEnd::Acknowledged && l.baud != kBoardBaseBaud &&
            (!l.board || l.board->protocolVersion < kCheckedProtocol)) {
            // Only our board of the checked protocol runs at the fast rate.
            if (port.setBaud(kBoardBaseBaud)) {
                l.baud = kBoardBaseBaud;
            }
        }
        if (end == WaitEnd::Acknowledged && sentAgain) {
            // The first "6P" may have been taken after all, only answered
            // late: its answer must not stand in for a later frame's. The
            // board answers in order, so once it has answered a frame sent
            // now (the line speed it already has), nothing of the two "6P"
            // is left on the line. Another programmer is given time to
            // answer the others, which are passed over.
            if (l.board) {
                if (!askRate(s, l.baud)) {
                    return WaitEnd::Failed;
                }
            } else {
                while (port.waitReadable(*s.clock, s.clock->nowMs(), kEntryResendMs)) {
                    while (port.readByte()) {
                    }
                }
            }
        }
        return end;
    }
}

// A board that said who it is only in its answer to the first "6P" has
// entered in its usual order, VDD first: it leaves programming mode, is asked
// for VPP first and enters again.
WaitEnd enterAgainVppFirst(LinkState& s, SerialDevice& port, EntryAnswer& answer) {
    sendFrame(port, {kFrameStart, 'O'});
    switch (awaitReply(s)) {
        case ReplyResult::Acknowledged: break;
        case ReplyResult::TimedOut: return WaitEnd::TimedOut;
        case ReplyResult::Failed: return WaitEnd::Failed;
    }
    if (!askVppFirst(s)) {
        return WaitEnd::Failed;
    }
    sendFrame(port, {kFrameStart, 'P'});
    answer = EntryAnswer{false, true};
    return awaitReady(s, port, true, answer);
}

// Lets the board switch its rate before anything more is sent: a wait on
// the line, which nothing answers, so that it takes the line's time (real
// time on a terminal device, the board's on a simulated one) whatever the
// clock's sleeps do.
void letBoardSwitch(LinkState& s, SerialDevice& port) {
    [[maybe_unused]] const bool readable =
        port.waitReadable(*s.clock, s.clock->nowMs(), kBoardSpeedSettleMs);
}

// A board that has said who it is runs the rest of the chip operation at
// the fast rate, when the port can: it answers at the old rate and switches,
// then the host does. It goes back to 19200 after "6O"; the host's next
// opening sets 19200 again.
bool speedUpBoardLine(LinkState& s, SerialDevice& port) {
    SerialLinkState& l = *s.serial;
    if (!l.board || l.board->protocolVersion < kCheckedProtocol || !l.boardFramesAllowed ||
        !port.offersBaud(kBoardFastBaud)) {
        return true;
    }
    if (!askRate(s, kBoardFastBaud)) {
        return false;
    }
    if (port.setBaud(kBoardFastBaud)) {
        l.baud = kBoardFastBaud;
        // The board switches a little after its reply's last byte has gone.
        letBoardSwitch(s, port);
    }
    return true;
}

// The session keeps the programmer of its first entry: another one that
// answers a later entry (a board swapped in, or the plain programmer for the
// board) would join the halves of two chips into one image.
bool sameProgrammerAsBefore(LinkState& s) {
    SerialLinkState& l = *s.serial;
    if (!l.sessionProgrammer) {
        l.sessionProgrammer = l.board;
        return true;
    }
    if (*l.sessionProgrammer == l.board) {
        return true;
    }
    auto name = [](const std::optional<BoardIdentity>& board) {
        return board ? describeBoard(*board)
                     : std::string("a programmer that does not say who it is");
    };
    fatalBox(s, ("Fatal error:\n\nAnother programmer answered: " + name(l.board) +
                 ", where this session began with " + name(*l.sessionProgrammer) + "\n\n")
                    .c_str());
    closePort(s);
    s.linkTimeout = 1;
    s.sessionFailed = 1;
    return false;
}

// A board of protocol 1 gets the link's own frames: its frames carry no check.
void sayOlderBoard(SerialLinkState& l) {
    if (!l.board || l.board->protocolVersion >= kCheckedProtocol || l.olderBoardSaid) {
        return;
    }
    l.olderBoardSaid = true;
    if (l.note) {
        l.note("the programmer board's firmware " + l.board->firmwareVersion +
               " checks no frames: the link uses its plain frames; flash the board again "
               "(burnet-cli board flash) for the faster, checked ones");
    }
}

// Has the programmer say who it is before any "6P": its answer to the
// identification frame, or the announcement of a board the opening has
// reset (which lost the frame). False when no board speaks in time.
bool identifyBoard(LinkState& s, SerialDevice& port) {
    SerialLinkState& l = *s.serial;
    const std::vector<uint8_t> frame = checkedFrame(kBoardIdentify, {}, ++l.frameNumber);
    [[maybe_unused]] const bool sent = port.write(frame.data(), frame.size());
    const uint32_t start = s.clock->nowMs();
    while (!l.board) {
        if (std::optional<uint8_t> byte = port.readByte()) {
            takeByte(l, *byte);
            continue;
        }
        if (port.lineGone() || stopSignal() != 0 || s.clock->nowMs() - start >= kIdentifyWaitMs) {
            return false;
        }
        [[maybe_unused]] const bool readable = port.waitReadable(*s.clock, start, kIdentifyWaitMs);
    }
    // The rest of the board's answer (its line end) is not an acknowledgement.
    return true;
}

// The end of an entry: true when the programmer is ready and the port
// reported no fault; otherwise the box has been shown and the flags set.
bool entryAnswered(LinkState& s, SerialDevice& port, WaitEnd end, const EntryAnswer& answer) {
    if (end == WaitEnd::Failed) {
        return false;
    }
    if (end == WaitEnd::TimedOut) {
        timedOut(s);
        return false;
    }
    if (!answer.ready) {
        const std::string& fault = s.serial->boardFault;
        if (fault.empty()) {
            fatalBox(s, kNotInitialized);  // the port stays open
        } else {
            // Our board refused: it says what it measured.
            fatalBox(s, (std::string(kNotInitialized) + "\n\n" + fault + "\n\n").c_str());
        }
        s.sessionFailed = 1;
        return false;
    }
    if (const std::string fault = port.takeFault(); !fault.empty()) {
        failOnPortFault(s, fault);
        return false;
    }
    return true;
}

}  // namespace

void serialEnterProgramMode(LinkState& s, bool vppFirst) {
    MclrWaits waits = kStandardMclrWaits;
    waits.vppFirst = vppFirst;
    serialEnterProgramMode(s, waits);
}

void serialEnterProgramMode(LinkState& s, const MclrWaits& waits) {
    const bool vppFirst = waits.vppFirst && !waits.lowVoltage;
    if (!s.serial) {
        fatalBox(s, kOpenFailed);
        s.sessionFailed = 1;
        return;
    }
    SerialLinkState& l = *s.serial;
    // A port left open by an earlier failure is closed before it is opened anew.
    l.port.reset();
    SerialOpenFailure failure;
    if (l.opener) {
        l.port = l.opener(kProgrammerSerialPort, failure);
    } else {
        failure.reason = "no serial port is available";
    }
    l.lastOpenFailure = failure;
    if (!l.port) {
        if (failure.inUse) {
            // Said in the box, so that the person knows what to close.
            const std::string device = failure.device.empty() ? "The port" : failure.device;
            fatalBox(s, (kOpenFailed + device + " is " + kSerialPortInUse + "\n\n").c_str());
        } else {
            fatalBox(s, kOpenFailed);
        }
        s.sessionFailed = 1;
        return;
    }
    SerialDevice& port = *l.port;
    if (!port.setImmediateReads()) {
        fatalBox(s, kTimeoutsFailed);
        closePort(s);
        s.sessionFailed = 1;
        return;
    }
    if (!port.setLineParameters()) {
        fatalBox(s, kParamsFailed);  // the port stays open
        s.sessionFailed = 1;
        return;
    }
    // Whatever came before this operation (the tail of an earlier one, line
    // noise) is not a reply to it.
    while (port.readByte()) {
    }
    l.board.reset();
    l.baud = kBoardBaseBaud;
    l.boardFault.clear();
    l.boardLeft.clear();
    l.entered = false;
    std::vector<uint8_t> voltage;
    EntryAnswer answer;
    if (needsVoltageFrame(waits, l)) {
        const bool identified = identifyBoard(s, port);
        if (!identified && (waits.lowVoltage || waits.vppMv != kVpp13Mv)) {
            closePort(s);
            refuseEntry(s, std::string(waits.lowVoltage          ? "Low-voltage programming"
                                       : waits.vppMv == kVpp11Mv ? "A VPP of 11 V"
                                                                 : "A VPP of 9 V") +
                               " needs the programmer board, and the programmer on the serial "
                               "port has not said that it is one.");
            return;
        }
        if (identified && waits.lowVoltage && waits.lowVoltageKey != 0 &&
            l.board->protocolVersion < kRowsProtocol) {
            closePort(s);
            refuseEntry(s,
                        "Low-voltage programming by the key needs the programmer board's "
                        "firmware 1.2 or later, and the board has " +
                            l.board->firmwareVersion +
                            ": flash it again (burnet-cli board flash).");
            return;
        }
        voltage = voltagePayload(waits, l);
    }
    if (!voltage.empty()) {
        if (!exchangeBoardFrame(s, 'V', voltage) ||
            (vppFirst && takesEntryOrder(l) && !askVppFirst(s))) {
            return;
        }
        l.ceilingSaid = voltage.size() == 3 && voltage[2] == kCeiling9V;
        answer.vppFirst = vppFirst;
    }
    sendFrame(port, {kFrameStart, 'P'});
    WaitEnd end = awaitReady(s, port, vppFirst, answer, voltage);
    if (end == WaitEnd::Acknowledged && answer.ready && vppFirst && !answer.vppFirst &&
        takesEntryOrder(l) && voltage.empty()) {
        end = enterAgainVppFirst(s, port, answer);
    }
    if (!entryAnswered(s, port, end, answer) || !sameProgrammerAsBefore(s)) {
        return;
    }
    sayOlderBoard(l);
    l.entered = true;
    if (!speedUpBoardLine(s, port)) {
        l.entered = false;
    }
}

bool serialEnterAgain(LinkState& s) {
    if (!s.serial || !s.serial->port || !s.serial->board ||
        s.serial->board->protocolVersion < kCheckedProtocol || !s.serial->boardFramesAllowed) {
        return false;
    }
    SerialLinkState& l = *s.serial;
    SerialDevice& port = *l.port;
    l.boardFault.clear();
    l.boardLeft.clear();
    l.entered = false;
    sendFrame(port, {kFrameStart, 'P'});
    EntryAnswer answer;
    if (entryAnswered(s, port, awaitReady(s, port, false, answer), answer) &&
        sameProgrammerAsBefore(s)) {
        l.entered = true;
    }
    return true;
}

namespace {

// On the way out after a stop signal: "6O" and up to a second for its
// acknowledgement (the board may first finish a block), so that the board
// leaves programming mode and its fast rate before the port closes, and the
// next run finds it at 19200 baud.
void leaveOnStop(LinkState& s, SerialDevice& port) {
    SerialLinkState& l = *s.serial;
    sendFrame(port, {kFrameStart, 'O'});
    const uint32_t start = s.clock->nowMs();
    while (s.clock->nowMs() - start < kLeaveOnStopMs && !port.lineGone()) {
        const std::optional<uint8_t> byte = port.readByte();
        if (!byte) {
            [[maybe_unused]] const bool readable =
                port.waitReadable(*s.clock, start, kLeaveOnStopMs);
            continue;
        }
        takeByte(l, *byte);
        if (*byte == kCr && windowHoldsAcknowledgement(l)) {
            if (l.baud != kBoardBaseBaud) {
                letBoardSwitch(s, port);
                l.baud = kBoardBaseBaud;
            }
            break;
        }
    }
    closePort(s);
}

}  // namespace

void serialLeaveProgramMode(LinkState& s) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return;
    }
    s.serial->entered = false;
    if (stopSignal() != 0) {
        leaveOnStop(s, *port);
        return;
    }
    sendFrame(*port, {kFrameStart, 'O'});
    if (!acknowledged(s)) {
        return;
    }
    if (s.serial->baud != kBoardBaseBaud) {
        // The board goes back to 19200 baud a little after its
        // acknowledgement: the next opening must not find it still fast.
        letBoardSwitch(s, *port);
        s.serial->baud = kBoardBaseBaud;
    }
    const std::string fault = port->takeFault();
    closePort(s);
    if (!fault.empty()) {
        failOnPortFault(s, fault);
    }
}

void serialSendCommand(LinkState& s, uint8_t command) {
    exchangeTwice(s, {kFrameStart, 'K', command});
}

void serialSendDataWord(LinkState& s, uint16_t word) {
    exchangeTwice(
        s, {kFrameStart, 'W', static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)});
}

int32_t serialReadDataWord(LinkState& s) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return -1;
    }
    sendFrame(*port, {kFrameStart, 'R'});
    if (!acknowledged(s)) {
        return -1;
    }
    // The first acknowledgement carries the word.
    const int32_t word = wordInReply(s.serial->currentReply);
    if (word < 0) {
        fatalBox(s, kInvalidReply);
        closePort(s);
        s.linkTimeout = 1;
        s.sessionFailed = 1;
        return -1;
    }
    if (!acknowledged(s)) {
        return -1;
    }
    return word;
}

namespace {

// How one try of a checked frame ended.
enum class Try { Answered, Again, Failed };

// Sends a frame of the checked protocol once and waits, up to limitMs, for
// the line that answers it: one of its letter and number whose check holds.
// A line that fails its check, the board's refusal of a frame that did not
// arrive whole, and silence until the limit ask for the frame again; lines
// that answer an earlier frame (a try answered late) are passed over.
Try tryCheckedFrame(LinkState& s, SerialDevice& port, const std::vector<uint8_t>& frame,
                    char letter, uint8_t number, uint32_t limitMs, std::string& answer) {
    SerialLinkState& l = *s.serial;
    [[maybe_unused]] const bool sent = port.write(frame.data(), frame.size());
    uint64_t seen = l.boardLines.completed;
    const uint64_t overlongBefore = l.boardLines.overlong;
    const uint32_t start = s.clock->nowMs();
    for (;;) {
        const std::optional<uint8_t> byte = port.readByte();
        if (!byte) {
            if (port.lineGone() || stopSignal() != 0) {
                s.linkTimeout = 1;
                setStatus(s, "Communication error with programmer");
                timedOut(s);
                return Try::Failed;
            }
            if (s.clock->nowMs() - start >= limitMs) {
                return Try::Again;
            }
            [[maybe_unused]] const bool readable = port.waitReadable(*s.clock, start, limitMs);
            continue;
        }
        takeByte(l, *byte);
        if (const std::string fault = boardLineFault(l, overlongBefore); !fault.empty()) {
            failOnBoardLine(s, fault);
            return Try::Failed;
        }
        if (l.boardLines.completed == seen) {
            continue;
        }
        seen = l.boardLines.completed;
        const std::optional<CheckedLine> line = checkedLine(l.boardLines.last);
        if (!line || line->body == std::string{kBoardLead, kBoardBadFrame}) {
            return Try::Again;
        }
        if (line->number != number) {
            continue;
        }
        if (line->body.size() >= 2 && line->body[1] == kBoardFault) {
            failOnBoardLine(s, line->body.substr(2));
            return Try::Failed;
        }
        if (line->body.size() >= 2 && line->body[1] == letter) {
            answer = line->body;
            return Try::Answered;
        }
    }
}

// The protocol-1 board's frames: no number, no check, one try.
std::optional<std::string> exchangeUncheckedFrame(LinkState& s, SerialDevice& port, char letter,
                                                  const std::vector<uint8_t>& payload) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::vector<uint8_t> frame = {static_cast<uint8_t>(kBoardLead), static_cast<uint8_t>(letter)};
    for (const uint8_t byte : payload) {
        frame.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
        frame.push_back(static_cast<uint8_t>(kDigits[byte & 0xF]));
    }
    frame.push_back(kCr);
    [[maybe_unused]] const bool sent = port.write(frame.data(), frame.size());
    SerialLinkState& l = *s.serial;
    const uint64_t before = l.boardLines.completed;
    const uint64_t overlongBefore = l.boardLines.overlong;
    const uint32_t start = s.clock->nowMs();
    for (;;) {
        std::optional<uint8_t> byte = port.readByte();
        uint32_t now = s.clock->nowMs();
        if (!byte) {
            if (port.lineGone() || stopSignal() != 0 || now - start >= kReplyTimeoutMs) {
                s.linkTimeout = 1;
                setStatus(s, "Communication error with programmer");
                timedOut(s);
                return std::nullopt;
            }
            [[maybe_unused]] const bool readable =
                port.waitReadable(*s.clock, start, kReplyTimeoutMs);
            continue;
        }
        takeByte(l, *byte);
        if (const std::string fault = boardLineFault(l, overlongBefore); !fault.empty()) {
            failOnBoardLine(s, fault);
            return std::nullopt;
        }
        if (l.boardLines.completed != before && l.boardLines.last.size() >= 2 &&
            l.boardLines.last[1] == letter) {
            return l.boardLines.last;
        }
    }
}

// How long one try of a frame may wait for its answer: the time the line
// needs for the frame and the longest answer at its rate, the board's work,
// each twice over, and a second and a half for a board that runs late.
uint32_t answerLimitMs(const SerialLinkState& l, size_t frameBytes, uint32_t workMs) {
    const uint64_t lineMs = (frameBytes + kLongestBoardLine) * 10 * 1000ull / l.baud;
    return static_cast<uint32_t>(kBoardAnswerSlackMs + 2 * (lineMs + workMs));
}

}  // namespace

std::optional<std::string> exchangeBoardFrame(LinkState& s, char letter,
                                              const std::vector<uint8_t>& payload,
                                              uint32_t workMs) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return std::nullopt;
    }
    SerialLinkState& l = *s.serial;
    std::string answer;
    if (!l.board || l.board->protocolVersion < kCheckedProtocol) {
        const std::optional<std::string> line = exchangeUncheckedFrame(s, *port, letter, payload);
        if (!line) {
            return std::nullopt;
        }
        answer = *line;
    } else {
        const uint8_t number = ++l.frameNumber;
        const std::vector<uint8_t> frame = checkedFrame(letter, payload, number);
        const uint32_t limitMs = answerLimitMs(l, frame.size(), workMs);
        Try end = Try::Again;
        uint32_t portBaud = l.baud;
        for (int t = 0; t < kBoardFrameTries && end == Try::Again; ++t) {
            if (t > 0) {
                ++l.framesRetried;
                if (l.rateAsked != 0 && l.rateAsked != l.baud) {
                    // The board may have switched with an answer that was lost:
                    // the tries go at its old rate and the new one in turn.
                    const uint32_t next = portBaud == l.baud ? l.rateAsked : l.baud;
                    if (port->setBaud(next)) {
                        portBaud = next;
                        letBoardSwitch(s, *port);
                    }
                }
            }
            end = tryCheckedFrame(s, *port, frame, letter, number, limitMs, answer);
        }
        if (end == Try::Failed) {
            return std::nullopt;
        }
        if (end == Try::Again) {
            fatalBox(s, kUnreliableLine);
            closePort(s);
            s.linkTimeout = 1;
            s.sessionFailed = 1;
            return std::nullopt;
        }
    }
    if (answer.size() == 3 && answer[2] == '?') {
        fatalBox(s, kInvalidReply);
        s.linkTimeout = 1;
        s.sessionFailed = 1;
        return std::nullopt;
    }
    return answer;
}

bool serialPortOpen(const LinkState& s) {
    return s.serial && s.serial->isOpen();
}

void closeSerialPort(LinkState& s) {
    closePort(s);
}

void endSerialSession(LinkState& s) {
    closePort(s);
    if (!s.serial) {
        return;
    }
    s.serial->sessionProgrammer.reset();
    s.serial->olderBoardSaid = false;
    s.serial->olderRowsSaid = false;
    if (s.serial->session) {
        s.serial->session->release();
    }
}

}  // namespace burnet
