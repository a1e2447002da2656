// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's own frames: an extension of the serial link's frames that only
// our firmware speaks, and that the host uses only with a board that has said
// who it is.
//
// Host -> board:  '#', a frame letter, the payload, CR.
//   The payload is a run of bytes, each sent as two upper-case hex digits
//   (high nibble first); a 14-bit word is two such bytes, high byte first
//   ("3FFF"). LF ends a frame as CR does. A byte that is neither a hex digit
//   nor CR/LF drops the frame begun ('#' begins a new one); so does a payload
//   longer than kMaxBoardPayload bytes or an odd number of digits. The lead
//   byte '#' is never the '6' that begins one of the serial link's frames, and
//   the serial link's programmers drop every byte that does not begin a frame
//   as line noise: no programmer of the serial link takes these frames for
//   its own. Inside a serial-link frame ('6' and its bytes) '#' is data.
//
// Board -> host:  one line per reply: '#', the letter it answers, printable
//   ASCII, LF CR (the serial link's line end). A line never is, nor ends in,
//   O K LF CR, and never holds "POK" or "ERR", so a host that does not know
//   the board's lines skips them as it skips any reply that is not an
//   acknowledgement. A frame the board cannot carry out (unknown letter, a
//   payload of the wrong length, a value out of range) is answered
//   '#', its letter, '?', LF CR.
//
// The letters and their payloads:
//   'A'  board -> host only, unprompted, once when the firmware starts:
//        "#A" name ' ' firmware version ' ' protocol version, e.g.
//        "#Aburnet-board 1.0 1".
//   'I'  identification. Payload: none. Reply: as 'A', with the letter 'I'.
//        The board also puts this line before its P O K LF CR to "6P", so
//        that a host learns at every opening who answers.
//   'S'  line speed. Payload: the rate in baud, 4 bytes, high byte first
//        ("000F4240" is 1000000). Reply "#S" and the same 8 digits, sent at
//        the old speed; the board then takes the new speed until it leaves
//        programming mode ("6O", after its acknowledgement) or is reset,
//        when it goes back to 19200 baud. A rate it cannot make within 0.5 %
//        is refused ("#S?"). The board switches within 4 ms of its reply's
//        last byte: the host sends nothing at the new rate before 5 ms. The
//        rate the board already has is answered the same way; as the board
//        answers in order, the host uses it to know that every answer to what
//        it sent before has come.
//   'E'  the order of the next programming-mode entry. Payload: 1 byte, 00
//        for the usual one (VDD on with MCLR low, then MCLR to VPP), 01 for
//        VPP first (VDD off and MCLR low, MCLR to VPP, then VDD on), which a
//        chip needs when its configuration may turn MCLR off and run its
//        internal oscillator. Reply "#E" and the same 2 digits. It holds for
//        the next "6P" only; a reset or that entry puts the usual order back.
//   'V'  the voltage of the next programming-mode entry. Payload: 2 bytes,
//        the mode (00: MCLR at about 13 V, 01: at about 9 V, 02: low-voltage
//        programming, PGM high and then MCLR from 0 V to VDD, no programming
//        voltage made) and the chip's PGM pin (00 none, 01 RB4 on socket pin
//        10, 02 RB3 on pin 9; the ICSP header's pin 6 follows it), which
//        mode 02 needs. Reply "#V" and the same 4 digits. Like 'E' it holds
//        for the next "6P" only: a reset or that entry puts 13 V back, and
//        the high-voltage entries hold every PGM line low.
//   'C'  program words at the chip's address counter. Payload: the Begin
//        Programming command (8 or 24), the programming wait in ms (1 byte),
//        the count N (1 to kMaxBlockWords), then N words. For each word the
//        board sends Load Data (2), the word, the Begin Programming command,
//        waits, sends Read Data (4), reads the word back and sends Increment
//        Address (6). Reply "#C" and the N words read back, 4 hex digits each.
//   'D'  the same for data cells: Load Data for Data Memory (3), Read Data
//        from Data Memory (5); each cell travels as a word (its low 8 bits).
//   'G'  read at the address counter. Payload: the read command (4 or 5), the
//        count N (1 to kMaxBlockWords). For each item: the read command, the
//        word read, Increment Address. Reply "#G" and the N words.
//   'M', 'H', 'L', 'F'  the board's measurements, what it has, static levels
//        and fault line
//        (BoardCircuitFrames.h and the files beside it).
//
// Each block frame runs entirely inside the board; the host waits for its one
// reply line and compares every word itself.

#include <stdint.h>

#include "firmware/core/ReplySink.h"

namespace burnet {
namespace firmware {

const uint8_t kBoardLead = '#';

// Letters of the board's frames and lines.
const uint8_t kBoardAnnounce = 'A';
const uint8_t kBoardIdentify = 'I';
const uint8_t kBoardSpeed = 'S';
const uint8_t kBoardEntryOrder = 'E';
const uint8_t kBoardVoltage = 'V';
const uint8_t kBoardProgramWords = 'C';
const uint8_t kBoardProgramCells = 'D';
const uint8_t kBoardReadItems = 'G';
const uint8_t kBoardMeasure = 'M';
const uint8_t kBoardAbilities = 'H';
const uint8_t kBoardLevels = 'L';
const uint8_t kBoardFault = 'F';
// The third byte of a line that refuses a frame.
const uint8_t kBoardRefused = '?';

// The payloads of the entry-order frame.
const uint8_t kEntryVddFirst = 0;
const uint8_t kEntryVppFirst = 1;

// What the board says of itself.
#define BURNET_BOARD_NAME "burnet-board"
#define BURNET_BOARD_FIRMWARE_VERSION "1.0"
const uint8_t kBoardProtocolVersion = 1;

// The longest payload, in bytes after decoding: a block of kMaxBlockWords
// words and its three leading bytes.
const uint8_t kMaxBlockWords = 64;
const uint8_t kMaxBoardPayload = 3 + 2 * kMaxBlockWords;

// The line speed at start, after a reset and after "6O".
const uint32_t kBoardBaseBaud = 19200;

// One reply line, streamed to the ReplySink in chunks so that a long block
// reply needs no buffer of its size.
class BoardLine {
public:
    explicit BoardLine(ReplySink& sink) : sink_(sink) {}

    // '#' and the letter: the line's start.
    void begin(uint8_t letter);
    void put(uint8_t byte);
    void text(const char* s);
    void hex8(uint8_t value);
    void hex16(uint16_t value);
    void decimal(uint32_t value);
    // LF CR, and what is left goes out.
    void end();
    // "#", letter, "?", LF CR.
    void refuse(uint8_t letter);

private:
    void flush();

    ReplySink& sink_;
    uint8_t buffer_[16];
    uint8_t length_ = 0;
    bool first_ = true;
};

// Carries out the board's frames of some letters. A handler that takes a
// letter answers with exactly one line on the BoardLine.
class BoardFrameHandler {
public:
    // False when the letter is not this handler's: the next handler is asked.
    virtual bool handle(uint8_t letter, const uint8_t* payload, uint8_t length,
                        BoardLine& line) = 0;

protected:
    ~BoardFrameHandler() {}
};

// Takes the bytes of one board frame after its lead byte; the core feeds it
// while a board frame is open.
class BoardFrameParser {
public:
    enum class Step : uint8_t { More, Dropped, Complete };

    void begin() {
        letter_ = 0;
        length_ = 0;
        half_ = false;
    }
    Step take(uint8_t byte);

    uint8_t letter() const { return letter_; }
    const uint8_t* payload() const { return payload_; }
    uint8_t length() const { return length_; }

private:
    uint8_t letter_ = 0;
    uint8_t payload_[kMaxBoardPayload];
    uint8_t length_ = 0;
    bool half_ = false;  // the high digit of a byte taken, its low digit awaited
};

}  // namespace firmware
}  // namespace burnet
