// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated programmer on the end of an in-process line: what the host
// writes goes straight to the firmware, and each byte of the answers becomes
// readable at its time on the host's clock. With a virtual clock every pause
// of the programmer (and every time-out of the host) passes at once and
// exactly; with the steady clock they last as long as they say.

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "sim/EmulatedChip.h"
#include "sim/serial/SerialProgrammer.h"

namespace burnet::sim {

class SimSerialDevice final : public burnet::SerialDevice {
public:
    // faults, when given, tells what the programmer's chip could not keep (takeFault).
    SimSerialDevice(SerialProgrammer& programmer, burnet::Clock& clock,
                    std::function<std::string()> faults = {});

    [[nodiscard]] bool setImmediateReads() override { return true; }
    [[nodiscard]] bool setLineParameters() override { return true; }
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override;
    std::optional<uint8_t> readByte() override;
    bool waitReadable(burnet::Clock& clock, uint32_t startMs, uint32_t limitMs) override;
    // The in-process line never goes.
    [[nodiscard]] bool lineGone() const override { return false; }
    std::string takeFault() override { return faults_ ? faults_() : std::string(); }

private:
    struct TimedByte {
        uint64_t ns;
        uint8_t byte;
    };
    bool byteDue() const;

    SerialProgrammer& programmer_;
    burnet::Clock& clock_;
    std::function<std::string()> faults_;
    std::deque<TimedByte> incoming_;
    uint64_t lastScheduledNs_ = 0;
    bool answered_ = false;  // the host has written before: lastScheduledNs_ holds
};

// Opens every port name as the given programmer, on the host's clock.
burnet::SerialOpener simSerialOpener(SerialProgrammer& programmer, burnet::Clock& clock);

}  // namespace burnet::sim
