// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PpdevPort.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ErrnoText.h"

namespace burnet {

namespace {

enum class Step { Open, Exclusive, Claim };

int ioctlRetrying(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

std::string hintFor(Step step, int error, const std::string& path) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Add your user to the group lp (sudo adduser $USER lp) and log in again.";
        case ENOTTY: return path + " is not a parallel-port device.";
        case EBUSY:
            return "The port is in use, perhaps by the printer driver lp (sudo rmmod lp) or by "
                   "another program.";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            // The claim fails this way when another driver already holds the port.
            if (step == Step::Claim) {
                return "The port is in use, perhaps by the printer driver lp (sudo rmmod lp) or "
                       "by another program.";
            }
            return "Load the ppdev module (sudo modprobe ppdev).";
        default: return {};
    }
}

void describe(PortOpenFailure& failure, Step step, int error, const std::string& path) {
    failure.device = path;
    failure.reason = errnoText(error);
    failure.hint = hintFor(step, error, path);
}

}  // namespace

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& path, PortOpenFailure& failure) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        describe(failure, Step::Open, errno, path);
        return nullptr;
    }
    if (ioctlRetrying(fd, PPEXCL, nullptr) < 0) {
        const int error = errno;
        ::close(fd);
        describe(failure, Step::Exclusive, error, path);
        return nullptr;
    }
    if (ioctlRetrying(fd, PPCLAIM, nullptr) < 0) {
        const int error = errno;
        ::close(fd);
        describe(failure, Step::Claim, error, path);
        return nullptr;
    }
    return std::unique_ptr<PpdevPort>(new PpdevPort(fd, path));
}

PpdevPort::~PpdevPort() {
    (void)ioctlRetrying(fd_, PPRELEASE, nullptr);
    ::close(fd_);
}

uint8_t PpdevPort::readData() {
    unsigned char value = 0;
    if (ioctlRetrying(fd_, PPRDATA, &value) < 0) {
        lastError_ = errno;
        return data_;
    }
    data_ = value;
    return value;
}

void PpdevPort::writeData(uint8_t value) {
    unsigned char byte = value;
    if (ioctlRetrying(fd_, PPWDATA, &byte) < 0) {
        lastError_ = errno;
        return;
    }
    data_ = value;
}

uint8_t PpdevPort::readStatus() {
    unsigned char value = 0;
    if (ioctlRetrying(fd_, PPRSTATUS, &value) < 0) {
        lastError_ = errno;
        return status_;
    }
    status_ = value;
    return value;
}

}  // namespace burnet
