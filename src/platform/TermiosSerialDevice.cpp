// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TermiosSerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Clock.h"
#include "platform/ErrnoText.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/SerialPortHold.h"
#include "platform/StopSignals.h"

namespace burnet {

namespace {

int ioctlRetrying(int fd, unsigned long request, int* argument) {
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

void makeRaw(termios& t) {
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // DTR stays up when the port is closed: a board that DTR resets (an
    // Arduino without 10 uF from RESET to GND) is reset by the first opening
    // only, not again by every chip operation's.
    t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    // Reads return at once with what has arrived; waits are done with poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
}

bool sameSettings(const termios& a, const termios& b) {
    const tcflag_t cflagMask = CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD | HUPCL;
    return (a.c_cflag & cflagMask) == (b.c_cflag & cflagMask) &&
           (a.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP)) ==
               (b.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP)) &&
           (a.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) ==
               (b.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) &&
           (a.c_oflag & OPOST) == (b.c_oflag & OPOST) && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b) && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace

std::unique_ptr<TermiosSerialDevice> TermiosSerialDevice::open(const std::string& path,
                                                               SerialOpenFailure& failure,
                                                               SerialPortHold* session) {
    failure.device = path;
    if (path.empty()) {
        failure.reason = "no device is mapped to this port";
        return nullptr;
    }
    if (session != nullptr && !session->take(path, failure)) {
        return nullptr;
    }
    // No O_CREAT: a path where no device exists must stay that way.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // EBUSY: another program holds the terminal in its exclusive mode.
        failure.inUse = errno == EBUSY;
        failure.reason = failure.inUse ? kSerialPortInUse : errnoText(errno);
        return nullptr;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        failure.reason = "not a serial device";
        return nullptr;
    }
    // The session's hold is this program's own lock: taken again on this
    // descriptor it would refuse the port to its holder.
    int locked = 0;
    if (session == nullptr || !session->holds(fd)) {
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked < 0 && errno == EINTR);
    }
    if (locked < 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        failure.inUse = true;
        failure.reason = kSerialPortInUse;
        return nullptr;
    }
    // Where the lock or the exclusive mode is not to be had, the port is
    // used without it, as before either existed. The exclusive mode is set
    // only where the kernel clears it when the process goes, however it goes:
    // on a pseudo-terminal it belongs to the pair and would outlive a killed
    // process while the other end is open, refusing the port to every later
    // run but root's. There the lock alone keeps the port.
    const bool exclusive = !isPseudoTerminal(fd) && ioctlRetrying(fd, TIOCEXCL, nullptr) == 0;
    auto device = std::unique_ptr<TermiosSerialDevice>(new TermiosSerialDevice(fd, path));
    device->exclusive_ = exclusive;
    return device;
}

TermiosSerialDevice::~TermiosSerialDevice() {
    // The exclusive mode belongs to the terminal, not to this descriptor: it
    // would outlive the close while another descriptor keeps the terminal
    // open. The lock goes with the descriptor.
    if (exclusive_) {
        [[maybe_unused]] const int shared = ioctlRetrying(fd_, TIOCNXCL, nullptr);
    }
    ::close(fd_);
}

bool TermiosSerialDevice::setImmediateReads() {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool TermiosSerialDevice::setLineParameters() {
    termios wanted{};
    if (::tcgetattr(fd_, &wanted) != 0) {
        lastError_ = errno;
        return false;
    }
    makeRaw(wanted);
    if (::tcsetattr(fd_, TCSANOW, &wanted) != 0) {
        lastError_ = errno;
        return false;
    }
    // tcsetattr succeeds when any one of the settings was taken: check them all.
    termios got{};
    if (::tcgetattr(fd_, &got) != 0) {
        lastError_ = errno;
        return false;
    }
    if (!sameSettings(wanted, got)) {
        lastError_ = EINVAL;
        return false;
    }
    // DTR and RTS on. A device without modem-control lines (a pseudo-terminal)
    // answers ENOTTY: it has no lines to set, which is no fault.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctlRetrying(fd_, TIOCMBIS, &lines) != 0 && errno != ENOTTY) {
        lastError_ = errno;
        return false;
    }
    return true;
}

namespace {

speed_t speedFor(uint32_t baud) {
    switch (baud) {
        case 19200: return B19200;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 500000: return B500000;
        case 576000: return B576000;
        case 921600: return B921600;
        case 1000000: return B1000000;
        case 2000000: return B2000000;
        default: return B0;
    }
}

}  // namespace

bool TermiosSerialDevice::offersBaud(uint32_t baud) const {
    return speedFor(baud) != B0;
}

bool TermiosSerialDevice::setBaud(uint32_t baud) {
    const speed_t speed = speedFor(baud);
    termios t{};
    if (speed == B0 || ::tcgetattr(fd_, &t) != 0) {
        lastError_ = speed == B0 ? EINVAL : errno;
        return false;
    }
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    termios got{};
    if (::tcsetattr(fd_, TCSADRAIN, &t) != 0 || ::tcgetattr(fd_, &got) != 0 ||
        cfgetospeed(&got) != speed) {
        lastError_ = errno ? errno : EINVAL;
        return false;
    }
    return true;
}

bool TermiosSerialDevice::write(const uint8_t* bytes, size_t count) {
    size_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::write(fd_, bytes + sent, count - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // The output queue is full: wait until it drains a little.
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0 && (p.revents & POLLOUT)) {
                continue;
            }
        }
        lastError_ = n < 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool TermiosSerialDevice::fill() {
    if (head_ < tail_) {
        return true;
    }
    head_ = tail_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            tail_ = static_cast<size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // With reads set to return at once, an empty queue reads as 0 bytes.
        if (n == 0 || errno == EAGAIN) {
            return false;
        }
        // An error such as EIO: the far end has gone.
        lastError_ = errno;
        hungUp_ = true;
        return false;
    }
}

std::optional<uint8_t> TermiosSerialDevice::readByte() {
    if (!fill()) {
        return std::nullopt;
    }
    return buffer_[head_++];
}

bool TermiosSerialDevice::waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) {
    int emptyWakeUps = 0;
    for (;;) {
        if (fill()) {
            return true;
        }
        const uint32_t elapsed = clock.nowMs() - startMs;
        if (elapsed >= limitMs) {
            return false;
        }
        if (hungUp_) {
            // Nothing can arrive any more: waiting on would only use up the time.
            return false;
        }
        const uint32_t left = limitMs - elapsed;
        pollfd p{fd_, POLLIN, 0};
        const int timeout = left > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(left);
        const int ready = ::poll(&p, 1, timeout);
        if (ready == 0) {
            // The time is up on the line. A clock that did not see it pass
            // (a virtual one, moved only by its sleeps) is moved on by what
            // is left of the wait, so that a time-out on a real line ends
            // under any clock; the caller reads the clock.
            const uint32_t waited = clock.nowMs() - startMs;
            if (waited < limitMs) {
                clock.sleepMs(limitMs - waited);
            }
            return false;
        }
        if (ready < 0) {
            if (errno != EINTR) {
                lastError_ = errno;
                hungUp_ = true;
            } else if (stopSignal() != 0) {
                return false;  // the program is asked to stop: the caller sees it
            }
            continue;
        }
        if (fill()) {
            return true;
        }
        // Readable yet nothing to read: the line is gone (a pseudo-terminal
        // whose master closed reads as end of file, with POLLHUP). A line
        // that says so again and again without a byte has gone as well.
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || ++emptyWakeUps > 2) {
            hungUp_ = true;
        }
    }
}

SerialOpener termiosSerialOpener(std::shared_ptr<SerialPortHold> session) {
    return [session](const std::string& name,
                     SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
        const std::string mapping = serialMapping(name);
        if (isSimSerialMapping(mapping)) {
            failure.device = mapping;
            failure.reason = "the emulated programmer is not available here";
            return nullptr;
        }
        return TermiosSerialDevice::open(serialDevicePath(name, mapping), failure, session.get());
    };
}

SerialOpener fixedTermiosSerialOpener(const std::string& path,
                                      std::shared_ptr<SerialPortHold> session) {
    return [path, session](const std::string&,
                           SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
        return TermiosSerialDevice::open(path, failure, session.get());
    };
}

}  // namespace burnet
