// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated intelligent programmer: the board's own protocol core
// (firmware/core) with its pins wired to an emulated chip. It takes the
// frames the serial link sends and answers as the board does:
//   "6P"        P O K LF CR
//   "6O"        O K LF CR
//   "6K", "6W"  O K LF CR twice: frame taken, then done
//   "6R"        the word as four upper-case hex digits, O K LF CR; then O K LF CR
// The chip runs on the clock of the programmer's own link (a virtual one), so
// its timing is exact whatever the host's clock does. The programmer times
// the programming cycle itself: after Begin Programming it lets the cycle
// finish before it answers that frame's second acknowledgement.
//
// Faults can be switched on for tests.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "firmware/core/ProgrammerCore.h"
#include "link/LinkState.h"
#include "platform/Clock.h"
#include "sim/EmulatedChip.h"
#include "sim/serial/EmulatedPins.h"

namespace burnet::sim {

struct SerialFaults {
    bool silent = false;  // answers nothing at all
    // Frames answered before the programmer falls silent (it still carries
    // out the ones it no longer answers).
    uint64_t answeredFrames = std::numeric_limits<uint64_t>::max();
    uint32_t replyDelayMs = 0;  // pause before the first byte of every answer
    uint32_t errorLines = 0;    // error lines before every acknowledgement
    bool crBeforeLf = false;    // acknowledgements end O K CR LF
    bool splitBytes = false;    // every byte sent on its own, kSplitPauseMs apart
    std::string wordText;       // when set: sent in place of a read word's four digits
    bool missingP = false;      // "6P" answered without its P
};

inline constexpr uint32_t kSplitPauseMs = 1;
// The firmware's own wait after Begin Programming, before it acknowledges:
// a floor, not the chip's cycle time, which the host waits from its table.
inline constexpr uint32_t kProgrammerCycleWaitMs = firmware::kProgrammingCycleMs;
// What the programmer sends for a frame it does not know, and as the error
// line a fault puts before acknowledgements.
inline constexpr char kErrorLine[] = "ERR\n\r";

// Bytes to send after a pause, counted from the chunk before (or from the
// frame, for the first).
struct ReplyChunk {
    uint32_t delayMs = 0;
    std::vector<uint8_t> bytes;
};

class SerialProgrammer final : private firmware::ReplySink {
public:
    // The board's pins drive chip directly, on the clock of link (a virtual
    // one); both must outlive the firmware.
    SerialProgrammer(burnet::LinkState& link, EmulatedChip& chip);
    SerialProgrammer(const SerialProgrammer&) = delete;
    SerialProgrammer& operator=(const SerialProgrammer&) = delete;

    // Takes bytes as they come from the host, carries out every frame they
    // complete and returns the answers in the order they go out.
    std::vector<ReplyChunk> receive(const uint8_t* bytes, size_t count);

    // Forgets a frame begun but not finished (the host closed the line).
    void dropPartialFrame() { core_.dropPartialFrame(); }

    // The host let ns pass after the programmer's last answer before it sent
    // again: the chip sees that time too, so a programming cycle is over by
    // the host's wait counted from the acknowledgement, whatever the
    // firmware waited before it.
    void idle(uint64_t ns);

    SerialFaults faults;
    // When set, every answer also waits for the time the chip work before it
    // took on the programmer's clock (the supply coming up when programming
    // mode is entered, the programming cycle), so that a host on a real clock
    // sees a chip's pace.
    bool paced = false;

    // Says who it is as the board's firmware does: its identification line
    // before its answer to "6P", and the board's own frames. Off by default:
    // the programmer then answers exactly as a programmer that does not.
    void saysWhoItIs(bool on) { core_.saysWhoItIs(on, on ? &speed_ : nullptr); }
    // The line rate the board's frames last switched to.
    uint32_t lineBaud() const { return speed_.baud; }

    EmulatedChip& chip() { return chip_; }
    uint64_t framesReceived() const { return core_.framesReceived(); }

private:
    void reply(firmware::ReplyKind kind, const uint8_t* bytes, uint8_t count,
               bool firstOfFrame) override;

    EmulatedChip& chip_;
    burnet::Clock& clock_;
    EmulatedPins pins_;
    struct Speed final : firmware::LineSpeed {
        bool possible(uint32_t rate) override { return rate >= 1200 && rate <= 2000000; }
        void set(uint32_t rate) override { baud = rate; }
        uint32_t baud = firmware::kBoardBaseBaud;
    };
    Speed speed_;
    firmware::ProgrammerCore core_;
    std::vector<ReplyChunk>* out_ = nullptr;  // where the replies of receive go
    uint64_t pacedUpToNs_ = 0;                // the programmer's time already paid for in answers
};

}  // namespace burnet::sim
