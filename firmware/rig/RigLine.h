// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host in the same process as the simulated board, on the board's time:
// a clock whose sleeps run the board, and a serial device whose bytes travel
// to and from the board's USART. Whole sessions then run in simulated time,
// time-outs included, as fast as the simulation goes.

#include <memory>
#include <optional>

#include "firmware/rig/SimavrBoard.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"

namespace burnet::rig {

class BoardClock final : public burnet::Clock {
public:
    explicit BoardClock(SimavrBoard& board) : board_(board) {}
    uint32_t nowMs() override { return static_cast<uint32_t>(board_.nowNs() / 1000000u); }
    uint64_t nowNs() override { return board_.nowNs(); }
    void sleepMs(uint32_t ms) override;
    void tick() override;

    uint64_t sleptMs() const { return sleptMs_; }
    uint64_t sleepCount() const { return sleepCount_; }

private:
    SimavrBoard& board_;
    uint64_t sleptMs_ = 0;
    uint64_t sleepCount_ = 0;
};

class BoardSerialDevice final : public burnet::SerialDevice {
public:
    // dtrKept, when given, is set when the port is closed: whether DTR stays
    // up (the host's line set-up keeps it) or drops.
    explicit BoardSerialDevice(SimavrBoard& board, std::shared_ptr<bool> dtrKept = nullptr)
        : board_(board), dtrKept_(std::move(dtrKept)) {}
    ~BoardSerialDevice() override;

    [[nodiscard]] bool setImmediateReads() override { return true; }
    // 19200 baud, and DTR kept up at the close, as the host's terminal set-up does.
    [[nodiscard]] bool setLineParameters() override;
    [[nodiscard]] bool setBaud(uint32_t baud) override;
    [[nodiscard]] bool offersBaud(uint32_t) const override { return true; }
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override;
    std::optional<uint8_t> readByte() override;
    bool waitReadable(burnet::Clock& clock, uint32_t startMs, uint32_t limitMs) override;
    // The board's line in the rig never goes.
    [[nodiscard]] bool lineGone() const override { return false; }

private:
    SimavrBoard& board_;
    std::shared_ptr<bool> dtrKept_;
    bool linesSet_ = false;
};

// How the board takes the opening of its port.
enum class OpenReset {
    None,        // no reset (10 uF from RESET to GND, or no auto-reset)
    Bootloader,  // DTR resets the board and its bootloader runs first
    // DTR resets the board (held kDtrResetHeldMs, then its bootloader) when
    // it rises at an opening: the first, and any after a close that dropped it.
    Dtr,
    EveryOpen,  // as Dtr, with DTR dropped at every close
};

// Opens every port name as the board's USART; counts the opens.
burnet::SerialOpener boardSerialOpener(SimavrBoard& board, OpenReset reset);

}  // namespace burnet::rig
