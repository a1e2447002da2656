// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial programmer's protocol core: it takes the frames the serial link
// sends ("6P", "6O", "6K" c, "6W" lo hi, "6R"), carries each one out on the
// chip's programming pins and answers:
//   "6P"        P O K LF CR
//   "6O"        O K LF CR
//   "6K", "6W"  O K LF CR twice: frame taken, then done
//   "6R"        the word as four upper-case hex digits, O K LF CR; then O K LF CR
//   6 and any other letter: E R R LF CR (no acknowledgement)
// A core that says who it is answers "6K", "6W" and "6R" outside programming
// mode with its fault line alone (BoardFrames.h).
// Bytes that do not start a frame are line noise and are dropped.
//
// A core that says who it is (the board's firmware; the emulated programmer
// when told to) also announces itself at its start, puts its identification
// line before its answer to "6P" and takes the board's own frames, which
// begin with '#' (BoardFrames.h). One that does not drops '#' as line noise.
//
// The same source runs on the board (avr-g++, C++14, no heap, no exceptions,
// nothing beyond avr-libc) and in the emulated programmer on the host, so
// only the pins and the timing are the board's own: a board gives the core
// its pins and its waits (ProgrammerPins), and takes the replies (ReplySink).

#include <stdint.h>

#include "firmware/core/BoardFrames.h"
#include "firmware/core/ReplySink.h"
#include "firmware/core/SupplyWatch.h"

namespace burnet {
namespace firmware {

// What MCLR is switched to: 0 V, Vdd, or the programming voltage (about 13 V).
enum class Mclr : uint8_t { Gnd, Vdd, Vpp };

// How the next entry reaches programming mode (the board's voltage frame):
// MCLR at about 13 V, 9 V or 11 V, low-voltage programming (PGM high, then
// MCLR from 0 V to VDD), or the key (MCLR held low, the 32-bit key clocked
// in); the last two make no programming voltage.
enum class VppMode : uint8_t { Volts13 = 0, Volts9 = 1, LowVoltage = 2, Key = 3, Volts11 = 4 };
// The most the chip in the socket takes on MCLR (the voltage frame's third byte).
enum class VppCeiling : uint8_t { Any = 0, Volts9 = 1 };
// Where the chip in the socket has its PGM pin.
enum class PgmPin : uint8_t { None = 0, Rb4 = 1, Rb3 = 2 };

class ProgrammerPins {
public:
    // Chip supply on or off.
    virtual void setVdd(bool on) = 0;
    virtual void setMclr(Mclr level) = 0;
    virtual void setClock(bool high) = 0;
    // Drives the data line; releaseData lets the chip drive it.
    virtual void driveData(bool high) = 0;
    virtual void releaseData() = 0;
    virtual bool readData() = 0;
    // Busy waits of at least the time given.
    virtual void waitUs(uint16_t us) = 0;
    virtual void waitMs(uint16_t ms) = 0;
    // Brings the programming voltage up with the chip's supply still off, for
    // an entry that puts VPP on MCLR first; setVdd(false) takes it down again.
    // A board whose VPP exists without VDD needs nothing here.
    virtual void raiseVppAlone() {}
    // What the programming voltage is made for, before VDD comes on; in
    // low-voltage mode none is made and Mclr::Vdd puts MCLR at VDD.
    virtual void setVppMode(VppMode) {}
    // Drives the chip's PGM line high (and the ICSP header's, which follows
    // it); every other PGM line, and all of them for PgmPin::None, low.
    virtual void setPgm(PgmPin) {}

    // Clocks count bits of value out, least significant first: for each, the
    // clock rises, the data line takes the bit, a half period, the clock
    // falls (the chip takes the bit), a half period. The core's own version
    // is built of the calls above; a board may do the same without a call
    // per edge.
    virtual void clockOut(uint16_t value, uint8_t count);
    // Sixteen clocks with the data line released; the chip's bit i is read
    // while the clock is low after clock i + 1 (i from 0 to 13).
    virtual uint16_t clockInWord();

protected:
    ~ProgrammerPins() {}
};

// The board's USART rate, for the line-speed frame.
class LineSpeed {
public:
    // Whether the board can make the rate within 0.5 %.
    virtual bool possible(uint32_t baud) = 0;
    // Lets every reply byte queued so far leave at the old rate, then
    // switches to the new one.
    virtual void set(uint32_t baud) = 0;

protected:
    ~LineSpeed() {}
};

// The line timing, with margins over the chip's minimums (set-up and hold of
// 100 ns around a falling edge, 1 us between a command and its data, a 10 ms
// programming cycle).
const uint16_t kHalfClockUs = 1;
const uint16_t kCommandToDataUs = 2;
const uint16_t kProgrammingCycleMs = 12;
// Supply on with MCLR held low, then MCLR to the programming voltage.
const uint16_t kPowerUpMs = 50;
const uint16_t kVppSettleMs = 10;
// PGM high to MCLR rising, in low-voltage entry (TLVPP: 5 us).
const uint16_t kPgmToMclrUs = 20;
// The key of the low-voltage entry without a PGM pin, "MCHP", clocked in
// least significant bit first with one clock after it (DS41390C 4.2).
const uint32_t kEntryKey = 0x4D434850ul;

class ProgrammerCore {
public:
    ProgrammerCore(ProgrammerPins& pins, ReplySink& replies);

    // Says who it is from the next start() on (see above). speed, when
    // given, serves the line-speed frame; without it the frame is refused.
    void saysWhoItIs(bool on, LineSpeed* speed = 0) {
        identifies_ = on;
        speed_ = speed;
    }
    // A board that measures its supplies: "6P" then enters programming mode
    // only while they fit, and otherwise answers with the fault line and a
    // bare acknowledgement (no P: the host's "Could not initialize").
    void watchSupplies(SupplyMonitor* monitor) { supplies_ = monitor; }
    // Leaves programming mode without a frame (the host has gone quiet):
    // VPP off, then VDD, and the line back at 19200 baud, where the next
    // host starts: with DTR kept up, nothing else would reset the board.
    void abandonProgramMode() {
        leaveProgramMode();
        returnToBaseSpeed();
    }

    // Handlers for further letters of the board's frames, asked in the order
    // they were added; false when there is no room for another.
    bool addBoardFrames(BoardFrameHandler& handler);

    // The chip unpowered, every line low: the state after a reset of the board.
    void start();
    // Takes one byte from the host; a byte that completes a frame carries it out.
    void receive(uint8_t byte);
    // Forgets a frame begun but not finished (the host closed the line).
    void dropPartialFrame() {
        length_ = 0;
        boardFrameOpen_ = false;
    }

    // Frames carried out since the start (unknown letters not counted).
    uint32_t framesReceived() const { return frames_; }
    bool inProgrammingMode() const { return programming_; }
    // The chip in the socket takes 9 V at most: no 13 V, by frame or level.
    bool vppCeilingAt9V() const { return ceiling_ == VppCeiling::Volts9; }
    // The host has gone quiet: the next host says its chip's ceiling anew.
    void forgetVppCeiling() { ceiling_ = VppCeiling::Any; }

private:
    void carryOut();
    bool enterProgramMode();
    void leaveProgramMode();
    void sendCommand(uint8_t command);
    void sendDataWord(uint16_t word);
    uint16_t readDataWord();
    void send(ReplyKind kind, const uint8_t* bytes, uint8_t count);
    void acknowledge();
    void identify(uint8_t letter, uint8_t number = 0);
    void receiveBoardByte(uint8_t byte);
    void carryOutBoardFrame(const uint8_t* payload, uint8_t length);
    bool enterVppFirst(const VppWindow& window);
    bool enterLowVoltage(PgmPin pgm);
    bool enterByKey();
    bool refuse13V();
    bool usbFits();
    void setVoltage(const uint8_t* payload, uint8_t length, BoardLine& line);
    void changeSpeed(const uint8_t* payload, uint8_t length, BoardLine& line);
    void setEntryOrder(const uint8_t* payload, uint8_t length, BoardLine& line);
    void runBlock(uint8_t letter, const uint8_t* payload, uint8_t length, BoardLine& line);
    void runRows(const uint8_t* payload, uint8_t length, BoardLine& line);
    void waitMicros(uint16_t us);
    bool sameBlockAgain() const;
    void keepBlock();
    void returnToBaseSpeed();
    void sayNotProgramming(uint8_t number);

    ProgrammerPins& pins_;
    ReplySink& replies_;
    uint8_t frame_[4];
    uint8_t length_ = 0;
    uint32_t frames_ = 0;
    bool programming_ = false;
    bool firstReply_ = false;

    static const uint8_t kMaxHandlers = 4;
    bool identifies_ = false;
    LineSpeed* speed_ = 0;
    SupplyMonitor* supplies_ = 0;
    uint32_t baud_;
    BoardFrameHandler* handlers_[kMaxHandlers];
    uint8_t handlerCount_ = 0;
    bool boardFrameOpen_ = false;
    bool vppFirst_ = false;  // the next "6P" only: VPP on MCLR before VDD
    // The next "6P" only, as the voltage frame set them.
    VppMode vppMode_ = VppMode::Volts13;
    PgmPin pgmPin_ = PgmPin::None;
    // Until a reset, a quiet host or a voltage frame that says otherwise.
    VppCeiling ceiling_ = VppCeiling::Any;
    BoardFrameParser parser_;
    // The last block carried out in this programming mode: its frame's
    // number and check and the words it read, sent again for the same frame.
    bool keptBlock_ = false;
    uint8_t keptNumber_ = 0;
    uint16_t keptCheck_ = 0;
    uint16_t keptWords_[kMaxBlockWords];
};

}  // namespace firmware
}  // namespace burnet
