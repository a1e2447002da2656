// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialPortHold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace burnet {

namespace {

// Linux's device numbers of pseudo-terminal slaves: the Unix 98 ones
// (/dev/pts/N, majors 136 to 143) and the old BSD ones (/dev/ttyp0, major 3).
constexpr unsigned kUnix98SlaveFirst = 136;
constexpr unsigned kUnix98SlaveLast = 143;
constexpr unsigned kBsdSlave = 3;

bool deviceOf(int fd, dev_t& device) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        return false;
    }
    device = info.st_rdev;
    return true;
}

}  // namespace

bool isPseudoTerminal(int fd) {
    dev_t device{};
    if (!deviceOf(fd, device)) {
        return false;
    }
    const unsigned m = ::major(device);
    return (m >= kUnix98SlaveFirst && m <= kUnix98SlaveLast) || m == kBsdSlave;
}

SerialPortHold::~SerialPortHold() {
    release();
}

bool SerialPortHold::take(const std::string& path, SerialOpenFailure& failure) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EBUSY) {  // another program holds the terminal in its exclusive mode
            failure.device = path;
            failure.inUse = true;
            failure.reason = kSerialPortInUse;
            return false;
        }
        return true;
    }
    dev_t device{};
    if (!::isatty(fd) || !deviceOf(fd, device)) {
        ::close(fd);
        return true;
    }
    for (const Held& h : held_) {
        if (h.device == device) {
            ::close(fd);
            return true;
        }
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked < 0 && errno == EINTR);
    if (locked < 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        if (busy) {
            failure.device = path;
            failure.inUse = true;
            failure.reason = kSerialPortInUse;
            return false;
        }
        return true;  // a device without locks is used without one, as before
    }
    held_.push_back(Held{fd, device});
    return true;
}

bool SerialPortHold::holds(int fd) const {
    dev_t device{};
    if (!deviceOf(fd, device)) {
        return false;
    }
    for (const Held& h : held_) {
        if (h.device == device) {
            return true;
        }
    }
    return false;
}

void SerialPortHold::release() {
    for (const Held& h : held_) {
        ::close(h.fd);
    }
    held_.clear();
}

}  // namespace burnet
