// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/serial/PtyEnds.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/ErrnoText.h"

namespace burnet::sim {

namespace {

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

bool PtyEnds::open(std::string& error) {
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
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyEnds::close() {
    closeFd(slaveHold_);
    closeFd(master_);
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

void PtyEnds::closeMaster() {
    closeFd(master_);
}

void PtyEnds::closeSlaveHold() {
    closeFd(slaveHold_);
}

void PtyEnds::wake() {
    const uint8_t byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
}

}  // namespace burnet::sim
