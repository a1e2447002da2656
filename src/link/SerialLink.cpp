// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SerialLink.h"
#include "platform/HexDigit.h"

#include <initializer_list>

#include "platform/Clock.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/StopSignals.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kFrameStart = '6';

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

// Keeps our board's fault line when one ends. Its lines begin with '#' and
// end LF CR; the text is what the board measured, for the person to read.
void takeBoardLineByte(SerialLinkState& l, uint8_t byte, bool lineStarts) {
    constexpr size_t kLongestLine = 200;
    if (lineStarts) {
        l.boardLine.clear();
        if (byte != '#') {
            return;
        }
    } else if (l.boardLine.empty()) {
        return;
    }
    if (byte == kCr) {
        if (l.boardLine.size() > 2 && l.boardLine[1] == 'F' && l.boardLine.back() == kLf) {
            l.boardFault = l.boardLine.substr(2, l.boardLine.size() - 3);
        }
        l.boardLine.clear();
        return;
    }
    if (l.boardLine.size() < kLongestLine) {
        l.boardLine += static_cast<char>(byte);
    }
}

void takeByte(SerialLinkState& l, uint8_t byte) {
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
    const bool lineStarts = r.length == 0;
    r.bytes[r.length++] = byte;
    r.ended = byte == kCr;
    takeBoardLineByte(l, byte, lineStarts);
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
    // A wait ended by a stop signal is no fault of the programmer's.
    if (stopSignal() == 0) {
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

}  // namespace

ReplyResult awaitReply(LinkState& s) {
    SerialDevice* port = openPortOrStop(s);
    if (!port) {
        return ReplyResult::TimedOut;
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
        takeByte(l, *byte);
        if (*byte == kCr && windowHoldsAcknowledgement(l)) {
            break;
        }
    }
    if (gone || now - start >= kReplyTimeoutMs) {
        s.linkTimeout = 1;
        setStatus(s, "Communication error with programmer");
        return ReplyResult::TimedOut;
    }
    return ReplyResult::Acknowledged;
}

void serialEnterProgramMode(LinkState& s) {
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
    l.boardFault.clear();
    sendFrame(port, {kFrameStart, 'P'});
    if (awaitReply(s) == ReplyResult::TimedOut) {
        timedOut(s);
        return;
    }
    if (l.replyWindow[2] != 'P') {
        if (l.boardFault.empty()) {
            fatalBox(s, kNotInitialized);  // the port stays open
        } else {
            // Our board refused: it says what it measured.
            fatalBox(s, (std::string(kNotInitialized) + "\n\n" + l.boardFault + "\n\n").c_str());
        }
        s.sessionFailed = 1;
        return;
    }
    if (const std::string fault = port.takeFault(); !fault.empty()) {
        failOnPortFault(s, fault);
    }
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
