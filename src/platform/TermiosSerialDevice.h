// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial port on a POSIX terminal device: a real UART, a USB adapter or a
// pseudo-terminal. Only a device that exists is opened; nothing is created.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SerialDevice.h"
#include "platform/SerialPortHold.h"

namespace burnet {

class TermiosSerialDevice final : public SerialDevice {
public:
    // Opens the terminal device at path for reading and writing, without
    // making it the controlling terminal and without waiting for a carrier,
    // and takes it for this program alone: an exclusive flock() on the
    // device, which other programs that lock serial ports honour, and the
    // terminal's exclusive mode (TIOCEXCL), in which the kernel refuses any
    // further open. nullptr with the failure filled in when the path does not
    // exist, is not a terminal or is in use by another program. The exclusive
    // mode is left out on a pseudo-terminal (see SerialPortHold.h). With a
    // session, the device is held by it first, for the rest of the session.
    [[nodiscard]] static std::unique_ptr<TermiosSerialDevice> open(
        const std::string& path, SerialOpenFailure& failure, SerialPortHold* session = nullptr);
    ~TermiosSerialDevice() override;
    TermiosSerialDevice(const TermiosSerialDevice&) = delete;
    TermiosSerialDevice& operator=(const TermiosSerialDevice&) = delete;

    [[nodiscard]] bool setImmediateReads() override;
    [[nodiscard]] bool setLineParameters() override;
    // 57600, 115200, 230400, 460800, 500000, 576000, 921600, 1000000 or 2000000.
    [[nodiscard]] bool setBaud(uint32_t baud) override;
    [[nodiscard]] bool offersBaud(uint32_t baud) const override;
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override;
    std::optional<uint8_t> readByte() override;
    bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) override;
    [[nodiscard]] bool lineGone() const override { return hungUp_; }

    const std::string& path() const { return path_; }
    // errno of the last call that failed, 0 while all succeeded.
    int lastError() const { return lastError_; }

private:
    TermiosSerialDevice(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    // Moves what the device has received into the buffer; false when nothing came.
    bool fill();

    int fd_;
    std::string path_;
    bool exclusive_ = false;  // this descriptor set the terminal's exclusive mode
    int lastError_ = 0;
    // The far end has gone (a pseudo-terminal whose master closed, an adapter
    // unplugged): no byte can come any more, and poll would not block.
    bool hungUp_ = false;
    uint8_t buffer_[64] = {};
    size_t head_ = 0;
    size_t tail_ = 0;
};

// Opens a port by name ("COM3" is /dev/ttyS2 unless BURNET_COM3 maps it) as a
// terminal device. A mapping to the emulated programmer is not a terminal:
// the opener reports it as a failure, and callers that offer the emulated
// programmer handle such a mapping before they come here.
// With a session, each device it opens is held by the session too.
SerialOpener termiosSerialOpener(std::shared_ptr<SerialPortHold> session = nullptr);

// Opens the terminal device at path whatever name is asked for.
SerialOpener fixedTermiosSerialOpener(const std::string& path,
                                      std::shared_ptr<SerialPortHold> session = nullptr);

}  // namespace burnet
