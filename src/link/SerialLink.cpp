// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SerialLink.h"

#include "link/BoardLines.h"
#include "platform/HexDigit.h"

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
constexpr uint8_t kPgmRb4 = 1;
constexpr uint8_t kPgmRb3 = 2;

constexpr char kErrorTitle[] = "Burnet Error";
constexpr char kOpenFailed[] = "Fatal error:\n\nCould not open com port !!!\n\n";
constexpr char kTimeoutsFailed[] = "Fatal error:\n\nCould not set timeouts !!!\n\n";
constexpr char kParamsFailed[] = "Fatal error:\n\nCould not set params !!!\n\n";
constexpr char kTimedOut[] = "Fatal error:\n\nTimeout at com port !!!\n\n";
constexpr char kNotInitialized[] = "Fatal error:\n\nCould not initialize programmer !!!";
constexpr char kInvalidReply[] = "Fatal error:\n\nInvalid reply from programmer !!!\n\n";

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
        r.ended = false;
    }
    if (r.length == kCurrentReplyKept) {
        for (size_t i = 0; i + 1 < kCurrentReplyKept; ++i) {
            r.bytes[i] = r.bytes[i + 1];
        }
        --r.length;
    }
    r.bytes[r.length++] = byte;
    r.ended = byte == kCr;

    if (!takeBoardLineByte(l.boardLines, byte, replyStarts)) {
        return false;
    }
    const std::string& line = l.boardLines.last;
    if (line.size() >= 2 && line[1] == 'F') {
        // The board's fault line: what it measured, for the person to read.
        l.boardFault = line.substr(2);
        return false;
    }
    if (std::optional<BoardIdentity> board = identityInLine(line)) {
        l.board = std::move(board);
        return line[1] == kBoardAnnounce;
    }
    return false;
}

bool windowHoldsAcknowledgement(const SerialLinkState& l) {
    return l.replyWindow[3] == 'O' && l.replyWindow[4] == 'K' && l.replyWindow[5] == kLf &&
           l.replyWindow[6] == kCr;
}

// The word the programmer put before the acknowledgement that ends the
// current reply: four hex digits in either case, 0 to 0x3FFF; -1 when they
// are not there.
int32_t wordInReply(const CurrentReply& r) {
    if (r.length < kCurrentReplyKept) {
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

// Sends a K or W frame and awaits its two acknowledgements.
void exchangeTwice(LinkState& s, std::initializer_list<uint8_t> frame) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return;
    }
    sendFrame(*port, frame);
    if (awaitReply(s) == ReplyResult::TimedOut || awaitReply(s) == ReplyResult::TimedOut) {
        timedOut(s);
    }
}

// Failed: the wait ended in a failure whose box has been shown.
enum class WaitEnd { Acknowledged, TimedOut, Announced, Failed };

WaitEnd waitForReply(LinkState& s, bool endOnAnnouncement);

}  // namespace

ReplyResult awaitReply(LinkState& s) {
    return waitForReply(s, false) == WaitEnd::TimedOut ? ReplyResult::TimedOut
                                                       : ReplyResult::Acknowledged;
}

namespace {

// The wait of awaitReply; with endOnAnnouncement it also ends when a board
// announces that it has just started.
WaitEnd waitForReply(LinkState& s, bool endOnAnnouncement) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return WaitEnd::TimedOut;
    }
    SerialLinkState& l = *s.serial;
    const uint32_t start = s.clock->nowMs();
    uint32_t now = start;
    // A line that has gone cannot bring the acknowledgement: the wait ends
    // at once, as if its time were up.
    bool gone = false;
    for (;;) {
        std::optional<uint8_t> byte;
        while (now - start < kReplyTimeoutMs) {
            byte = port->readByte();
            now = s.clock->nowMs();
            if (byte) {
                break;
            }
            // A line that has gone, or a program asked to stop: nothing
            // more is waited for.
            if (port->lineGone() || stopSignal() != 0) {
                gone = true;
                break;
            }
            // Sleeps until a byte is there or the time is up, instead of
            // reading again and again.
            [[maybe_unused]] const bool readable =
                port->waitReadable(*s.clock, start, kReplyTimeoutMs);
            now = s.clock->nowMs();
        }
        if (!byte) {
            break;
        }
        const bool announced = takeByte(l, *byte);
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
// empty for the entry every programmer makes (13 V, PGM held low).
std::vector<uint8_t> voltagePayload(const MclrWaits& waits) {
    if (waits.lowVoltage) {
        return {kVoltageLow, waits.pgmSocketPin == kPgmPinRb3 ? kPgmRb3 : kPgmRb4};
    }
    if (waits.vppMv == kVpp9Mv) {
        return {kVoltage9V, 0};
    }
    return {};
}

WaitEnd awaitReady(LinkState& s, SerialDevice& port, bool vppFirst, EntryAnswer& answer,
                   const std::vector<uint8_t>& voltage = {}) {
    bool sentAgain = false;
    for (int announcements = 0;; ++announcements) {
        const WaitEnd end = waitForReply(s, announcements < kMaxAnnouncementsAwaited);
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
        if (end == WaitEnd::Acknowledged && sentAgain) {
            // The first "6P" may have been taken after all, only answered
            // late: its answer must not stand in for a later frame's. The
            // board answers in order, so once it has answered a frame sent
            // now (the line speed it already has), nothing of the two "6P"
            // is left on the line.
            const std::vector<uint8_t> sameRate = {static_cast<uint8_t>(kBoardBaseBaud >> 24),
                                                   static_cast<uint8_t>(kBoardBaseBaud >> 16),
                                                   static_cast<uint8_t>(kBoardBaseBaud >> 8),
                                                   static_cast<uint8_t>(kBoardBaseBaud)};
            if (!exchangeBoardFrame(s, 'S', sameRate)) {
                return WaitEnd::Failed;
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
    if (awaitReply(s) == ReplyResult::TimedOut) {
        return WaitEnd::TimedOut;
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
void speedUpBoardLine(LinkState& s, SerialDevice& port) {
    SerialLinkState& l = *s.serial;
    if (!l.board || l.board->protocolVersion < 1 || !l.boardFramesAllowed ||
        !port.offersBaud(kBoardFastBaud)) {
        return;
    }
    const uint32_t baud = kBoardFastBaud;
    const std::vector<uint8_t> payload = {
        static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
        static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)};
    const std::optional<std::string> line = exchangeBoardFrame(s, 'S', payload);
    if (line && port.setBaud(baud)) {
        l.baud = baud;
        // The board switches a little after its reply's last byte has gone.
        letBoardSwitch(s, port);
    }
}

// Has the programmer say who it is before any "6P": its answer to the
// identification frame, or the announcement of a board the opening has
// reset (which lost the frame). False when no board speaks in time.
bool identifyBoard(LinkState& s, SerialDevice& port) {
    SerialLinkState& l = *s.serial;
    sendFrame(port, {static_cast<uint8_t>(kBoardLead), 'I', kCr});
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
    const std::vector<uint8_t> voltage = voltagePayload(waits);
    EntryAnswer answer;
    if (!voltage.empty()) {
        if (!identifyBoard(s, port)) {
            closePort(s);
            refuseEntry(s,
                        std::string(waits.lowVoltage ? "Low-voltage programming" : "A VPP of 9 V") +
                            " needs the programmer board, and the programmer on the serial "
                            "port has not said that it is one.");
            return;
        }
        if (!exchangeBoardFrame(s, 'V', voltage) ||
            (vppFirst && takesEntryOrder(l) && !askVppFirst(s))) {
            return;
        }
        answer.vppFirst = vppFirst;
    }
    sendFrame(port, {kFrameStart, 'P'});
    WaitEnd end = awaitReady(s, port, vppFirst, answer, voltage);
    if (end == WaitEnd::Acknowledged && answer.ready && vppFirst && !answer.vppFirst &&
        takesEntryOrder(l) && voltage.empty()) {
        end = enterAgainVppFirst(s, port, answer);
    }
    if (entryAnswered(s, port, end, answer)) {
        speedUpBoardLine(s, port);
    }
}

bool serialEnterAgain(LinkState& s) {
    if (!s.serial || !s.serial->port || !s.serial->board || s.serial->board->protocolVersion < 1 ||
        !s.serial->boardFramesAllowed) {
        return false;
    }
    SerialLinkState& l = *s.serial;
    SerialDevice& port = *l.port;
    l.boardFault.clear();
    sendFrame(port, {kFrameStart, 'P'});
    EntryAnswer answer;
    entryAnswered(s, port, awaitReady(s, port, false, answer), answer);
    return true;
}

void serialLeaveProgramMode(LinkState& s) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return;
    }
    sendFrame(*port, {kFrameStart, 'O'});
    if (awaitReply(s) == ReplyResult::TimedOut) {
        timedOut(s);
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
    if (awaitReply(s) == ReplyResult::TimedOut) {
        timedOut(s);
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
    if (awaitReply(s) == ReplyResult::TimedOut) {
        timedOut(s);
        return -1;
    }
    return word;
}

std::optional<std::string> exchangeBoardFrame(LinkState& s, char letter,
                                              const std::vector<uint8_t>& payload) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return std::nullopt;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::vector<uint8_t> frame = {static_cast<uint8_t>(kBoardLead), static_cast<uint8_t>(letter)};
    for (const uint8_t byte : payload) {
        frame.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
        frame.push_back(static_cast<uint8_t>(kDigits[byte & 0xF]));
    }
    frame.push_back(kCr);
    [[maybe_unused]] const bool sent = port->write(frame.data(), frame.size());
    SerialLinkState& l = *s.serial;
    const uint64_t before = l.boardLines.completed;
    const uint32_t start = s.clock->nowMs();
    for (;;) {
        std::optional<uint8_t> byte = port->readByte();
        uint32_t now = s.clock->nowMs();
        if (!byte) {
            if (port->lineGone() || now - start >= kReplyTimeoutMs) {
                s.linkTimeout = 1;
                setStatus(s, "Communication error with programmer");
                timedOut(s);
                return std::nullopt;
            }
            [[maybe_unused]] const bool readable =
                port->waitReadable(*s.clock, start, kReplyTimeoutMs);
            continue;
        }
        takeByte(l, *byte);
        if (l.boardLines.completed != before && l.boardLines.last.size() >= 2 &&
            l.boardLines.last[1] == letter) {
            const std::string& line = l.boardLines.last;
            if (line.size() == 3 && line[2] == '?') {
                fatalBox(s, kInvalidReply);
                s.linkTimeout = 1;
                s.sessionFailed = 1;
                return std::nullopt;
            }
            return line;
        }
    }
}

bool serialPortOpen(const LinkState& s) {
    return s.serial && s.serial->isOpen();
}

void closeSerialPort(LinkState& s) {
    closePort(s);
}

void endSerialSession(LinkState& s) {
    closePort(s);
    if (s.serial && s.serial->session) {
        s.serial->session->release();
    }
}

}  // namespace burnet
