// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's own frames: an extension of the serial link's frames that only
// our firmware speaks, and that the host uses only with a board that has said
// who it is.
//
// Host -> board:  '#', a frame letter, the payload, the frame's number, its
//   check, CR. The payload is a run of bytes, each sent as two upper-case hex
//   digits (high nibble first); a 14-bit word is two such bytes, high byte
//   first ("3FFF"). The number is one byte the host counts up from frame to
//   frame (not from one try of a frame to the next); the check is the
//   CRC-16 of FrameCheck.h over every character from '#' to the number's
//   last digit, as 4 digits. LF ends a frame as CR does. A frame whose check
//   fails, that holds a byte that is neither a hex digit nor CR/LF, an odd
//   number of digits or more than kMaxBoardPayload bytes is refused with the
//   line "#!" (its number 00 and its check), and nothing is done; '#' within
//   a frame drops the frame begun and begins a new one. The lead byte '#' is
//   never the '6' that begins one of the serial link's frames, and the
//   serial link's programmers drop every byte that does not begin a frame
//   as line noise: no programmer of the serial link takes these frames for
//   its own. Inside a serial-link frame ('6' and its bytes) '#' is data.
//
// Board -> host:  one line per reply: '#', the letter it answers, printable
//   ASCII, the number of the frame it answers (00 for a line no frame asked
//   for) as 2 digits, the line's check as 4 digits (the same CRC-16, from
//   '#' to the number), LF CR (the serial link's line end). A line never
//   is, nor ends in, O K LF CR, and never holds "POK" or "ERR", so a host
//   that does not know the board's lines skips them as it skips any reply
//   that is not an acknowledgement. A frame the board cannot carry out
//   (unknown letter, a payload of the wrong length, a value out of range)
//   is answered '#', its letter, '?'. Chip work outside programming mode (a
//   block, or the serial link's "6K", "6W", "6R") is answered with the fault
//   line alone, and no acknowledgement: the chip is not powered for it.
//
// A block frame whose number and check are those of the block just carried
// out is one the host sent again because its answer did not arrive whole:
// the board sends that answer again and does nothing on the chip, whose
// address counter has moved on.
//
// The letters and their payloads:
//   'A'  board -> host only, unprompted, once when the firmware starts:
//        "#A" name ' ' firmware version ' ' protocol version, e.g.
//        "#Aburnet-board 1.1 2" and its number and check. A board of
//        protocol 1 sent no number and no check on any line.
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
//        Protocol 3 adds mode 03, low-voltage entry by the key: VDD on with
//        MCLR held low, then the 32 bits of the key "MCHP" clocked in (least
//        significant bit first, and a 33rd clock), MCLR kept low for as long
//        as programming mode lasts; no PGM line (its byte must be 00) and
//        no programming voltage. And a third byte, the most the chip in the
//        socket takes on MCLR: 00 any (as a frame of two bytes), 01 9 V.
//        Mode 04 is MCLR at about 11 V (A3 released, D10 low), refused, as
//        13 V is, for a chip of the 9 V ceiling.
//        That ceiling stays past the entry, until a frame of three bytes
//        says otherwise, the host goes quiet or the board is reset: while it
//        holds, a 13 V voltage frame is refused ("#V?"), a "6P" that would
//        enter at 13 V (no voltage frame before it) is answered with the
//        fault line and a bare acknowledgement, and so are the board test's
//        13 V levels ("#L?").
//   'C'  program words at the chip's address counter. Payload: the Begin
//        Programming command (8 or 24), the programming wait in ms (1 byte),
//        the count N (1 to kMaxBlockWords), then N words. For each word the
//        board sends Load Data (2), the word, the Begin Programming command,
//        waits, sends Read Data (4), reads the word back and sends Increment
//        Address (6). Reply "#C", the three bytes of the frame before its
//        words (as sent), and the N words read back, 4 hex digits each.
//   'D'  the same for data cells: Load Data for Data Memory (3), Read Data
//        from Data Memory (5); each cell travels as a word (its low 8 bits).
//   'R'  program rows at the chip's address counter (protocol 3). Payload:
//        the load command (2 program memory, 3 data memory), the row's size
//        in words N (1 to 64), the command that begins its cycle (8 or 24),
//        the one that ends it (00 for none, 10, 14 or 23), the wait after
//        the first in us (2 bytes), the wait after the second in us (2
//        bytes), the count of words W (1 to kMaxBlockWords, a whole number
//        of rows), then the W words. For each row the board sends, word by
//        word, the load command and the word, with Increment Address (6)
//        between two words; then the cycle's first command, its wait, the
//        second command and its wait when there is one; then the read
//        command of the memory (4 or 5), reads the row's last word back and
//        sends Increment Address. Reply "#R", the nine bytes of the frame
//        before its words (as sent), and for each row its last word read
//        back. A row of one word with 8 and no second command is what 'C'
//        and 'D' do.
//   'G'  read at the address counter. Payload: the read command (4 or 5), the
//        count N (1 to kMaxBlockWords). For each item: the read command, the
//        word read, Increment Address. Reply "#G", the two bytes of the
//        frame, and the N words.
//   'M', 'H', 'L', 'F'  the board's measurements, what it has, static levels
//        and fault line
//        (BoardCircuitFrames.h and the files beside it).
//
// Each block frame runs entirely inside the board; the host waits for its one
// reply line and compares every word itself.

#include <stdint.h>

#include "firmware/core/FrameCheck.h"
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
const uint8_t kBoardProgramRows = 'R';
const uint8_t kBoardMeasure = 'M';
const uint8_t kBoardAbilities = 'H';
const uint8_t kBoardLevels = 'L';
const uint8_t kBoardFault = 'F';
// The third byte of a line that refuses a frame.
const uint8_t kBoardRefused = '?';
// The letter of the line that refuses a frame that did not arrive whole.
const uint8_t kBoardBadFrame = '!';

// The payloads of the entry-order frame.
const uint8_t kEntryVddFirst = 0;
const uint8_t kEntryVppFirst = 1;

// What the board says of itself.
#define BURNET_BOARD_NAME "burnet-board"
#define BURNET_BOARD_FIRMWARE_VERSION "1.2"
const uint8_t kBoardProtocolVersion = 3;

// The longest payload, in bytes after decoding: a block of kMaxBlockWords
// words and the nine leading bytes of a row frame; the frame's number and
// check follow it.
const uint8_t kMaxBlockWords = 64;
const uint8_t kRowHeader = 9;
const uint8_t kMaxBoardPayload = kRowHeader + 2 * kMaxBlockWords;
const uint8_t kFrameTrailer = 3;

// The line speed at start, after a reset and after "6O".
const uint32_t kBoardBaseBaud = 19200;

// One reply line, streamed to the ReplySink in chunks so that a long block
// reply needs no buffer of its size.
class BoardLine {
public:
    // number: that of the frame the line answers; 0 for a line of the board's own.
    explicit BoardLine(ReplySink& sink, uint8_t number = 0) : sink_(sink), number_(number) {}

    // '#' and the letter: the line's start.
    void begin(uint8_t letter);
    void put(uint8_t byte);
    void text(const char* s);
    void hex8(uint8_t value);
    void hex16(uint16_t value);
    void decimal(uint32_t value);
    // The number, the check, LF CR, and what is left goes out.
    void end();
    // "#", letter, "?", the number and check, LF CR.
    void refuse(uint8_t letter);

private:
    void flush();

    ReplySink& sink_;
    uint8_t number_;
    uint16_t check_ = kFrameCheckStart;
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
    // Refused: the frame did not arrive whole (its check, a byte that is no
    // digit, its length); Dropped: a new frame began within it.
    enum class Step : uint8_t { More, Dropped, Refused, Complete };

    void begin() {
        letter_ = 0;
        length_ = 0;
        half_ = false;
    }
    Step take(uint8_t byte);

    uint8_t letter() const { return letter_; }
    // The payload without the number and the check.
    const uint8_t* payload() const { return payload_; }
    uint8_t length() const { return length_; }
    uint8_t number() const { return number_; }
    uint16_t check() const { return check_; }

private:
    bool checkHolds();

    uint8_t letter_ = 0;
    uint8_t number_ = 0;
    uint16_t check_ = 0;
    uint8_t payload_[kMaxBoardPayload + kFrameTrailer];
    uint8_t length_ = 0;
    bool half_ = false;  // the high digit of a byte taken, its low digit awaited
};

}  // namespace firmware
}  // namespace burnet
