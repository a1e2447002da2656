// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/rig/PtyRig.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace burnet::rig {

namespace {

// How far the board runs between looks at the line: well under a byte's time.
constexpr uint64_t kSliceNs = 100000;

}  // namespace

PtyRig::~PtyRig() {
    stop();
}

bool PtyRig::start(std::string& error) {
    if (!ends_.open(error)) {
        return false;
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

void PtyRig::serve() {
    std::vector<uint8_t> pending;  // bytes from the board the host has not taken yet
    uint8_t buffer[256];
    while (!stopping_) {
        bool quiet = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ends_.master() >= 0) {
                const ssize_t n = ::read(ends_.master(), buffer, sizeof buffer);
                if (n > 0) {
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
            board_.runUntilNs(board_.nowNs() + kSliceNs);
            auto& out = board_.fromBoard();
            while (!out.empty() && out.front().ns <= board_.nowNs()) {
                pending.push_back(out.front().byte);
                out.pop_front();
            }
            if (ends_.master() >= 0 && !pending.empty()) {
                const ssize_t n = ::write(ends_.master(), pending.data(), pending.size());
                if (n > 0) {
                    pending.erase(pending.begin(), pending.begin() + n);
                }
            } else if (ends_.master() < 0) {
                pending.clear();
            }
            quiet = pending.empty() && out.empty() && board_.quietNs() > kQuietNs;
        }
        if (quiet) {
            pollfd p[2] = {{ends_.master(), POLLIN, 0}, {ends_.wakeFd(), POLLIN, 0}};
            ::poll(ends_.master() >= 0 ? p : p + 1, ends_.master() >= 0 ? 2 : 1, 1);
        }
    }
}

}  // namespace burnet::rig
