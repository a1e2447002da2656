// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A printer port reached through the kernel's ppdev driver (/dev/parportN).
// The port is claimed exclusively for as long as the object lives, so the
// printer driver or another program cannot toggle the lines mid-session.

#include <memory>
#include <string>

#include "platform/PortBank.h"
#include "platform/PortIo.h"

namespace burnet {

class PpdevPort final : public PortIo {
public:
    // Opens and claims the device; nullptr with the failure filled in (the
    // device, the system's reason and a hint where one helps) when it cannot.
    [[nodiscard]] static std::unique_ptr<PpdevPort> open(const std::string& path,
                                                         PortOpenFailure& failure);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    uint8_t readData() override;
    void writeData(uint8_t value) override;
    uint8_t readStatus() override;

    const std::string& path() const { return path_; }
    // errno of the last register access that failed, 0 while all succeeded.
    // A failed read returns the last value that was read or written.
    int lastError() const { return lastError_; }

private:
    PpdevPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
    uint8_t data_ = 0;
    uint8_t status_ = 0;
    int lastError_ = 0;
};

}  // namespace burnet
