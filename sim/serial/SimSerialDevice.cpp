// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/serial/SimSerialDevice.h"

#include <utility>

#include "sim/SimPort.h"

namespace burnet::sim {

namespace {

constexpr uint64_t kNsPerMs = 1000000;

}  // namespace

SimSerialDevice::SimSerialDevice(SerialProgrammer& programmer, burnet::Clock& clock,
                                 std::function<std::string()> faults)
    : programmer_(programmer), clock_(clock), faults_(std::move(faults)) {
    // A new line: whatever the firmware had of an unfinished frame is gone.
    programmer_.dropPartialFrame();
}

bool SimSerialDevice::write(const uint8_t* bytes, size_t count) {
    const uint64_t now = clock_.nowNs();
    if (answered_ && now > lastScheduledNs_) {
        programmer_.idle(now - lastScheduledNs_);
    }
    answered_ = true;
    uint64_t at = lastScheduledNs_ > now ? lastScheduledNs_ : now;
    for (const ReplyChunk& chunk : programmer_.receive(bytes, count)) {
        at += chunk.delayMs * kNsPerMs;
        for (uint8_t byte : chunk.bytes) {
            incoming_.push_back({at, byte});
        }
    }
    lastScheduledNs_ = at;
    return true;
}

bool SimSerialDevice::byteDue() const {
    return !incoming_.empty() && incoming_.front().ns <= clock_.nowNs();
}

std::optional<uint8_t> SimSerialDevice::readByte() {
    if (!byteDue()) {
        return std::nullopt;
    }
    const uint8_t byte = incoming_.front().byte;
    incoming_.pop_front();
    return byte;
}

bool SimSerialDevice::waitReadable(burnet::Clock& clock, uint32_t startMs, uint32_t limitMs) {
    if (byteDue()) {
        return true;
    }
    const uint32_t elapsed = clock.nowMs() - startMs;
    if (elapsed >= limitMs) {
        return false;
    }
    uint32_t sleep = limitMs - elapsed;
    if (!incoming_.empty()) {
        const uint64_t untilByte = incoming_.front().ns - clock_.nowNs();
        const uint64_t untilByteMs = (untilByte + kNsPerMs - 1) / kNsPerMs;
        if (untilByteMs < sleep) {
            sleep = static_cast<uint32_t>(untilByteMs);
        }
    }
    clock.sleepMs(sleep);
    return byteDue();
}

burnet::SerialOpener simSerialOpener(SerialProgrammer& programmer, burnet::Clock& clock) {
    return [&programmer, &clock](const std::string&,
                                 burnet::SerialOpenFailure&) -> std::unique_ptr<SerialDevice> {
        return std::make_unique<SimSerialDevice>(programmer, clock);
    };
}

}  // namespace burnet::sim
