#include "sim/serial/PtyProgrammer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/ErrnoText.h"

namespace burnet::sim {

namespace {

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

uint64_t steadyMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

}  // namespace

PtyProgrammer::PtyProgrammer(burnet::LinkState& link, EmulatedChip& chip)
    : programmer_(link, chip) {}

PtyProgrammer::~PtyProgrammer() {
    stop();
    closeFd(slaveHold_);
    closeFd(master_);
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

bool PtyProgrammer::start(std::string& error) {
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
    slaveHold_ = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveHold_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot hold the pseudo-terminal open: " + errnoText(errno);
        closeFd(slaveHold_);
        closeFd(master_);
        return false;
    }
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void PtyProgrammer::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_ = true;
    const uint8_t byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    thread_.join();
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
        pollfd p{wake_[0], POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(end - now));
    }
}

bool PtyProgrammer::writeAll(const uint8_t* bytes, size_t count) {
    size_t sent = 0;
    while (sent < count) {
        if (stopping_) {
            return false;
        }
        const ssize_t n = ::write(master_, bytes + sent, count - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd p[2] = {{master_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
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
        pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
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
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            continue;
        }
        std::vector<ReplyChunk> answers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            answers = programmer_.receive(buffer, static_cast<size_t>(n));
        }
        for (const ReplyChunk& chunk : answers) {
            if ((chunk.delayMs > 0 && !pause(chunk.delayMs)) ||
                !writeAll(chunk.bytes.data(), chunk.bytes.size())) {
                break;
            }
        }
    }
}

}  // namespace burnet::sim
