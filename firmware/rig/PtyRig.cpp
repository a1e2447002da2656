#include "firmware/rig/PtyRig.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/ErrnoText.h"

namespace burnet::rig {

namespace {

// How far the board runs between looks at the line: well under a byte's time.
constexpr uint64_t kSliceNs = 100000;

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

PtyRig::~PtyRig() {
    stop();
    closeFd(slaveHold_);
    closeFd(master_);
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

bool PtyRig::start(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = "no pseudo-terminal: " + errnoText(errno);
        closeFd(master_);
        return false;
    }
    char path[128];
    if (::ptsname_r(master_, path, sizeof path) != 0) {
        error = "no pseudo-terminal name: " + errnoText(errno);
        closeFd(master_);
        return false;
    }
    slavePath_ = path;
    // Held so that the master does not hang up while no host has the port open.
    slaveHold_ = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveHold_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot hold the pseudo-terminal open: " + errnoText(errno);
        closeFd(slaveHold_);
        closeFd(master_);
        return false;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void PtyRig::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_ = true;
    const uint8_t byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    thread_.join();
}

void PtyRig::withBoard(const std::function<void(SimavrBoard&)>& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    f(board_);
}

void PtyRig::hangUp() {
    closeFd(master_);
    closeFd(slaveHold_);
}

void PtyRig::serve() {
    std::vector<uint8_t> pending;  // bytes from the board the host has not taken yet
    uint8_t buffer[256];
    while (!stopping_) {
        bool quiet = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (master_ >= 0) {
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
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
            if (master_ >= 0 && !pending.empty()) {
                const ssize_t n = ::write(master_, pending.data(), pending.size());
                if (n > 0) {
                    pending.erase(pending.begin(), pending.begin() + n);
                }
            } else if (master_ < 0) {
                pending.clear();
            }
            quiet = pending.empty() && out.empty() && board_.quietNs() > kQuietNs;
        }
        if (quiet) {
            pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            ::poll(master_ >= 0 ? p : p + 1, master_ >= 0 ? 2 : 1, 1);
        }
    }
}

}  // namespace burnet::rig
