// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer port currently selected, opened on first use and kept open until
// another port is selected or the program ends. An open that failed is tried
// again at the next use.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/PortIo.h"

namespace burnet {

// Why a printer port could not be opened, in words for the user.
struct PortOpenFailure {
    std::string device;  // the device that was tried ("/dev/parport0"), may be empty
    std::string reason;  // what went wrong ("Permission denied")
    std::string hint;    // what may help, may be empty
    // What the port is to the user when it is not the printer port at its
    // base address ("the emulated chip"); empty: the printer port.
    std::string port{};
};

// Opens the port at a base address (0x378, 0x278, 0x3BC); returns nullptr and
// fills the failure when it cannot.
using PortOpener = std::function<std::unique_ptr<PortIo>(uint32_t base, PortOpenFailure& failure)>;

class PortBank {
public:
    explicit PortBank(PortOpener opener) : opener_(std::move(opener)) {}

    // The open port at base, or nullptr with the failure filled in.
    [[nodiscard]] PortIo* acquire(uint32_t base, PortOpenFailure* failure = nullptr);

    // Closes the open port (the selection changed, or the program ends).
    void release();

    bool isOpen() const { return port_ != nullptr; }

private:
    PortOpener opener_;
    uint32_t base_ = 0;
    std::unique_ptr<PortIo> port_;
};

// A PortIo that forwards to another one it does not own; lets a caller hand
// a port that lives elsewhere (an emulated adapter in a test) to a PortBank.
class BorrowedPort final : public PortIo {
public:
    explicit BorrowedPort(PortIo& target) : target_(target) {}
    uint8_t readData() override { return target_.readData(); }
    void writeData(uint8_t value) override { target_.writeData(value); }
    uint8_t readStatus() override { return target_.readStatus(); }
    std::string takeFault() override { return target_.takeFault(); }

private:
    PortIo& target_;
};

// An opener that always hands out the given port, whatever the base address.
PortOpener fixedPortOpener(PortIo& port);

}  // namespace burnet
