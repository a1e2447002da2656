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
// Bytes that do not start a frame are line noise and are dropped.
//
// The same source runs on the board (avr-g++, C++14, no heap, no exceptions,
// nothing beyond avr-libc) and in the emulated programmer on the host, so
// only the pins and the timing are the board's own: a board gives the core
// its pins and its waits (ProgrammerPins), and takes the replies (ReplySink).

#include <stdint.h>

namespace burnet {
namespace firmware {

// What MCLR is switched to: 0 V, Vdd, or the programming voltage (about 13 V).
enum class Mclr : uint8_t { Gnd, Vdd, Vpp };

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

protected:
    ~ProgrammerPins() {}
};

enum class ReplyKind : uint8_t {
    Ready,            // P O K LF CR, to "6P"
    Acknowledgement,  // O K LF CR
    Word,             // four hex digits, O K LF CR
    Unknown,          // E R R LF CR, to a frame letter the core does not know
};

class ReplySink {
public:
    // One reply, in the order they go out. firstOfFrame: the first reply to a frame.
    virtual void reply(ReplyKind kind, const uint8_t* bytes, uint8_t count, bool firstOfFrame) = 0;

protected:
    ~ReplySink() {}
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

class ProgrammerCore {
public:
    ProgrammerCore(ProgrammerPins& pins, ReplySink& replies);

    // The chip unpowered, every line low: the state after a reset of the board.
    void start();
    // Takes one byte from the host; a byte that completes a frame carries it out.
    void receive(uint8_t byte);
    // Forgets a frame begun but not finished (the host closed the line).
    void dropPartialFrame() { length_ = 0; }

    // Frames carried out since the start (unknown letters not counted).
    uint32_t framesReceived() const { return frames_; }
    bool inProgrammingMode() const { return programming_; }

private:
    void carryOut();
    void enterProgramMode();
    void leaveProgramMode();
    void sendCommand(uint8_t command);
    void sendDataWord(uint16_t word);
    uint16_t readDataWord();
    void clockBit(bool bit);
    void send(ReplyKind kind, const uint8_t* bytes, uint8_t count);
    void acknowledge();

    ProgrammerPins& pins_;
    ReplySink& replies_;
    uint8_t frame_[4];
    uint8_t length_ = 0;
    uint32_t frames_ = 0;
    bool programming_ = false;
    bool firstReply_ = false;
};

}  // namespace firmware
}  // namespace burnet
