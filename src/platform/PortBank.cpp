// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortBank.h"

namespace burnet {

PortIo* PortBank::acquire(uint32_t base, PortOpenFailure* failure) {
    if (port_ && base_ == base) {
        return port_.get();
    }
    port_.reset();
    PortOpenFailure why;
    port_ = opener_ ? opener_(base, why) : nullptr;
    if (!port_) {
        if (!opener_) {
            why.reason = "no printer port is available";
        }
        if (failure) {
            *failure = why;
        }
        return nullptr;
    }
    base_ = base;
    return port_.get();
}

void PortBank::release() {
    port_.reset();
}

PortOpener fixedPortOpener(PortIo& port) {
    return [&port](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> {
        return std::make_unique<BorrowedPort>(port);
    };
}

}  // namespace burnet
