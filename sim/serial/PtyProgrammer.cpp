// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/serial/PtyProgrammer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

namespace burnet::sim {

namespace {

uint64_t steadyNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

uint64_t steadyMs() {
    return steadyNs() / 1000000u;
}

// More than any cycle of any chip lasts: a longer quiet line is no news to
// the chip, and the programmer's clock need not be moved by hours.
constexpr uint64_t kLongestIdleNs = 60ull * 1000000000u;

}  // namespace

PtyProgrammer::PtyProgrammer(burnet::LinkState& link, EmulatedChip& chip)
    : programmer_(link, chip) {}

PtyProgrammer::~PtyProgrammer() {
    stop();
}

bool PtyProgrammer::start(std::string& error) {
    if (!ends_.open(error)) {
        return false;
    }
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void PtyProgrammer::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_ = true;
    ends_.wake();
    thread_.join();
}

void PtyProgrammer::hangUp() {
    stop();
    ends_.closeMaster();
}

void PtyProgrammer::withProgrammer(const std::function<void(SerialProgrammer&)>& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    f(programmer_);
}

bool PtyProgrammer::pause(uint32_t ms) {
    const uint64_t end = steadyMs() + ms;
    for (;;) {
        if (stopping_) {
            return false;
        }
        const uint64_t now = steadyMs();
        if (now >= end) {
            return true;
        }
        pollfd p{ends_.wakeFd(), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(end - now));
    }
}

bool PtyProgrammer::writeAll(const uint8_t* bytes, size_t count) {
    size_t sent = 0;
    while (sent < count) {
        if (stopping_) {
            return false;
        }
        const ssize_t n = ::write(ends_.master(), bytes + sent, count - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd p[2] = {{ends_.master(), POLLOUT, 0}, {ends_.wakeFd(), POLLIN, 0}};
            ::poll(p, 2, -1);
            continue;
        }
        return false;
    }
    return true;
}

void PtyProgrammer::serve() {
    uint8_t buffer[256];
    while (!stopping_) {
        pollfd p[2] = {{ends_.master(), POLLIN, 0}, {ends_.wakeFd(), POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (stopping_) {
            return;
        }
        if ((p[0].revents & POLLIN) == 0) {
            if (p[0].revents & (POLLHUP | POLLERR)) {
                pause(10);  // cannot happen while the slave is held; do not spin if it does
            }
            continue;
        }
        const ssize_t n = ::read(ends_.master(), buffer, sizeof buffer);
        if (n <= 0) {
            continue;
        }
        std::vector<ReplyChunk> answers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The host's wait since the last answer runs on the chip too: a
            // self-timed cycle (a bulk erase without Begin Programming) is
            // over by the time the host waited, as on a board.
            if (lastAnswerNs_ != 0) {
                const uint64_t quiet = steadyNs() - lastAnswerNs_;
                programmer_.idle(quiet < kLongestIdleNs ? quiet : kLongestIdleNs);
            }
            answers = programmer_.receive(buffer, static_cast<size_t>(n));
        }
        for (const ReplyChunk& chunk : answers) {
            if ((chunk.delayMs > 0 && !pause(chunk.delayMs)) ||
                !writeAll(chunk.bytes.data(), chunk.bytes.size())) {
                break;
            }
        }
        lastAnswerNs_ = steadyNs();
    }
}

}  // namespace burnet::sim
