// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectIoPort.h"

#include <cerrno>

#include "platform/ErrnoText.h"

#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/io.h>)
#include <sys/io.h>
#define BURNET_HAS_PORT_IO 1
#else
#define BURNET_HAS_PORT_IO 0
#endif

namespace burnet {

#if BURNET_HAS_PORT_IO

namespace {
constexpr unsigned long kRegisterCount = 2;  // data and status; control is never used
}

std::unique_ptr<DirectIoPort> DirectIoPort::open(uint32_t base, PortOpenFailure& failure) {
    if (ioperm(base, kRegisterCount, 1) != 0) {
        const int error = errno;
        failure.device = kDirectIoDevice;
        failure.reason = errnoText(error);
        failure.hint = error == EINVAL
                           ? "The address is outside the range of I/O ports."
                           : "Direct port access needs root or the CAP_SYS_RAWIO capability.";
        return nullptr;
    }
    return std::unique_ptr<DirectIoPort>(new DirectIoPort(base));
}

DirectIoPort::~DirectIoPort() {
    (void)ioperm(base_, kRegisterCount, 0);
}

uint8_t DirectIoPort::readData() {
    return inb(static_cast<unsigned short>(base_));
}

void DirectIoPort::writeData(uint8_t value) {
    outb(value, static_cast<unsigned short>(base_));
}

uint8_t DirectIoPort::readStatus() {
    return inb(static_cast<unsigned short>(base_ + 1));
}

#else

std::unique_ptr<DirectIoPort> DirectIoPort::open(uint32_t, PortOpenFailure& failure) {
    failure.device = kDirectIoDevice;
    failure.reason = "direct port access is not available on this processor";
    failure.hint = "Map the port to its parallel-port device instead (for example /dev/parport0).";
    return nullptr;
}

// No object is ever made here; these only complete the class.
DirectIoPort::~DirectIoPort() = default;
uint8_t DirectIoPort::readData() {
    return 0;
}
void DirectIoPort::writeData(uint8_t) {}
uint8_t DirectIoPort::readStatus() {
    return 0;
}

#endif

}  // namespace burnet
