// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/rig/PtyRig.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace burnet::rig {

namespace {

// How far the board runs between looks at the line: well under a byte's time.
constexpr uint64_t kSliceNs = 100000;
// The most a quiet board catches up at once on the real time it waited.
constexpr uint64_t kMaxCatchUpNs = 5000000;
// The longest wait the host times itself between its frames (a 20 ms
// programming cycle, its pause before it sends at a new rate), with room.
constexpr uint64_t kLongestHostWaitNs = 30000000;

uint64_t nsSince(std::chrono::steady_clock::time_point then) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - then)
                                     .count());
}
}  // namespace

PtyRig::~PtyRig() {
    stop();
}

bool PtyRig::start(std::string& error) {
    if (!ends_.open(error)) {
        return false;
    }
    if (resetOnOpen_) {
        ends_.closeSlaveHold();
    }
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void PtyRig::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_ = true;
    ends_.wake();
    thread_.join();
}

void PtyRig::withBoard(const std::function<void(SimavrBoard&)>& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    f(board_);
}

void PtyRig::hangUp() {
    ends_.closeMaster();
    ends_.closeSlaveHold();
}

namespace {

uint32_t baudOf(speed_t speed) {
    switch (speed) {
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        case B230400: return 230400;
        case B460800: return 460800;
        case B500000: return 500000;
        case B576000: return 576000;
        case B921600: return 921600;
        case B1000000: return 1000000;
        case B2000000: return 2000000;
        default: return 0;
    }
}

}  // namespace

// The host's side of the line, seen from the master: whether a host has the
// port open (no hang-up), its rate and whether its close drops DTR.
void PtyRig::watchHost() {
    if (ends_.master() < 0) {
        return;
    }
    pollfd p{ends_.master(), POLLIN, 0};
    // With the slave held, the line is open whether or not a host has it.
    const bool open = !resetOnOpen_ || (::poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0);
    // A flashing tool pulses DTR at each of its openings, which a
    // pseudo-terminal cannot carry: a host that left the line at a
    // bootloader's rate is taken for one.
    const bool flashingTool = board_.lineBaud() == 57600 || board_.lineBaud() == 115200;
    if (resetOnOpen_ && open && !hostOpen_ && (!dtrUp_ || flashingTool)) {
        ++openingResets_;
        board_.resetHeld(kDtrResetHeldMs);
    }
    if (open) {
        termios t{};
        if (::tcgetattr(ends_.master(), &t) == 0) {
            if (const uint32_t baud = baudOf(cfgetospeed(&t)); baud != 0) {
                // A pseudo-terminal carries no DTR: the pulse with which a
                // flashing tool (avrdude) resets the board is taken from its
                // switch to a bootloader's rate.
                if (resetOnOpen_ && baud != board_.lineBaud() &&
                    (baud == 57600 || baud == 115200)) {
                    ++openingResets_;
                    board_.resetHeld(kDtrResetHeldMs);
                }
                board_.setLineBaud(baud);
            }
            hostHupcl_ = (t.c_cflag & HUPCL) != 0;
        }
        dtrUp_ = true;
    } else if (hostOpen_) {
        dtrUp_ = !hostHupcl_;
    }
    hostOpen_ = open;
}

void PtyRig::serve() {
    std::vector<uint8_t> pending;  // bytes from the board the host has not taken yet
    uint64_t waitedNs = 0;         // real time the last quiet wait took
    uint8_t buffer[256];
    while (!stopping_) {
        bool quiet = false;
        const auto sliceStart = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            watchHost();
            if (ends_.master() >= 0 && (!resetOnOpen_ || hostOpen_)) {
                const ssize_t n = ::read(ends_.master(), buffer, sizeof buffer);
                if (n > 0) {
                    // The host sets its rate before it sends, perhaps
                    // after the look above: looked at again now, the line's
                    // rate is the one these bytes were sent at.
                    watchHost();
                    // The host timed its waits (a programming cycle) from
                    // the board's last bytes in real time; a board that
                    // runs behind the wall clock is first run on by as much
                    // of the board's time, so that the wait holds on it.
                    // Not behind a bootloader, whose own timing decides what
                    // becomes of the bytes of an opening.
                    if (!resetOnOpen_) {
                        board_.runUntilNs(toHostAtNs_ +
                                          std::min(nsSince(toHostAt_), kLongestHostWaitNs));
                    }
                    uint64_t allowed = hangUpAfter_ - hostBytes_;
                    const size_t taken = static_cast<uint64_t>(n) < allowed
                                             ? static_cast<size_t>(n)
                                             : static_cast<size_t>(allowed);
                    board_.sendToBoard(buffer, taken);
                    hostBytes_ += taken;
                    if (hostBytes_ >= hangUpAfter_) {
                        hangUp();
                    }
                }
            }
            // A quiet board that waited in real time catches up on that time.
            board_.runUntilNs(board_.nowNs() + (waitedNs > kSliceNs ? waitedNs : kSliceNs));
            waitedNs = 0;
            auto& out = board_.fromBoard();
            while (!out.empty() && out.front().ns <= board_.nowNs()) {
                pending.push_back(out.front().byte);
                out.pop_front();
            }
            if (resetOnOpen_ && !hostOpen_) {
                pending.clear();  // no one has the port open: the bytes are lost
            } else if (ends_.master() >= 0 && !pending.empty()) {
                const ssize_t n = ::write(ends_.master(), pending.data(), pending.size());
                if (n > 0) {
                    pending.erase(pending.begin(), pending.begin() + n);
                    toHostAt_ = std::chrono::steady_clock::now();
                    toHostAtNs_ = board_.nowNs();
                }
            } else if (ends_.master() < 0) {
                pending.clear();
            }
            quiet = pending.empty() && out.empty() && board_.quietNs() > kQuietNs;
        }
        if (quiet && resetOnOpen_ && !hostOpen_) {
            // No host: the master reads as hung up; only the wake pipe can say more.
            pollfd p{ends_.wakeFd(), POLLIN, 0};
            ::poll(&p, 1, 1);
        } else if (quiet) {
            pollfd p[2] = {{ends_.master(), POLLIN, 0}, {ends_.wakeFd(), POLLIN, 0}};
            ::poll(ends_.master() >= 0 ? p : p + 1, ends_.master() >= 0 ? 2 : 1, 1);
        }
        if (quiet) {
            const auto waited = std::chrono::steady_clock::now() - sliceStart;
            waitedNs = std::min<uint64_t>(
                kMaxCatchUpNs,
                std::chrono::duration_cast<std::chrono::nanoseconds>(waited).count());
        }
    }
}

}  // namespace burnet::rig
