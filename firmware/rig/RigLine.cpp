// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/rig/RigLine.h"

namespace burnet::rig {

namespace {

constexpr uint64_t kNsPerMs = 1000000;

}  // namespace

void BoardClock::sleepMs(uint32_t ms) {
    sleptMs_ += ms;
    ++sleepCount_;
    board_.runUntilNs(board_.nowNs() + ms * kNsPerMs);
}

void BoardClock::tick() {
    board_.runUntilNs(board_.nowNs() + burnet::kTickNs);
}

BoardSerialDevice::~BoardSerialDevice() {
    if (dtrKept_) {
        *dtrKept_ = linesSet_;
    }
}

bool BoardSerialDevice::setLineParameters() {
    linesSet_ = true;
    board_.setLineBaud(kLineBaud);
    return true;
}

bool BoardSerialDevice::setBaud(uint32_t baud) {
    board_.setLineBaud(baud);
    return true;
}

bool BoardSerialDevice::write(const uint8_t* bytes, size_t count) {
    board_.sendToBoard(bytes, count);
    return true;
}

std::optional<uint8_t> BoardSerialDevice::readByte() {
    auto& out = board_.fromBoard();
    if (out.empty() || out.front().ns > board_.nowNs()) {
        return std::nullopt;
    }
    const uint8_t byte = out.front().byte;
    out.pop_front();
    return byte;
}

// Runs the board until a byte has arrived or the time left of the wait has
// passed on the board, in steps of at most a byte's time at the line's rate,
// so that a byte is seen when it arrives (whatever clock the caller counts
// on): at 1 Mbaud a step of 19200 baud's byte would keep the host half a
// millisecond from every answer.
bool BoardSerialDevice::waitReadable(burnet::Clock& clock, uint32_t startMs, uint32_t limitMs) {
    auto& out = board_.fromBoard();
    const uint32_t elapsed = clock.nowMs() - startMs;
    if (elapsed >= limitMs) {
        return !out.empty() && out.front().ns <= board_.nowNs();
    }
    const uint64_t deadline = board_.nowNs() + uint64_t{limitMs - elapsed} * kNsPerMs;
    for (;;) {
        if (!out.empty() && out.front().ns <= board_.nowNs()) {
            return true;
        }
        if (board_.nowNs() >= deadline) {
            return false;
        }
        uint64_t until = board_.nowNs() + byteNsAt(board_.lineBaud());
        if (!out.empty() && out.front().ns < until) {
            until = out.front().ns;
        }
        if (deadline < until) {
            until = deadline;
        }
        board_.runUntilNs(until);
    }
}

// Longer than the firmware's start (its C runtime and its pins, ADC and
// USART set up), well under its announcement's time on the line.
constexpr uint64_t kStartedNs = 5 * kNsPerMs;

burnet::SerialOpener boardSerialOpener(SimavrBoard& board, OpenReset reset) {
    // Whether DTR is up between openings; down before the first.
    auto dtrUp = std::make_shared<bool>(false);
    return [&board, reset, dtrUp](
               const std::string&,
               burnet::SerialOpenFailure&) -> std::unique_ptr<burnet::SerialDevice> {
        if (reset == OpenReset::Bootloader) {
            board.reset(true);
        }
        // A board that the opening does not reset has been running since it
        // was plugged in: its firmware has started before the host speaks.
        if (reset == OpenReset::None && board.nowNs() < kStartedNs) {
            board.runUntilNs(kStartedNs);
        }
        if ((reset == OpenReset::Dtr && !*dtrUp) || reset == OpenReset::EveryOpen) {
            board.resetHeld(kDtrResetHeldMs);
        }
        if (reset == OpenReset::Dtr || reset == OpenReset::EveryOpen) {
            *dtrUp = true;
            return std::make_unique<BoardSerialDevice>(board,
                                                       reset == OpenReset::Dtr ? dtrUp : nullptr);
        }
        return std::make_unique<BoardSerialDevice>(board);
    };
}

}  // namespace burnet::rig
