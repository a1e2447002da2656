// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's line as the host opens it, counting how often a pair of bytes
// goes out on it: the entries ("6P") a session makes, the row frames ("#R")
// a write sends.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "firmware/rig/RigLine.h"

namespace burnet::rig {

class PairCountingLine final : public burnet::SerialDevice {
public:
    PairCountingLine(SimavrBoard& board, char first, char second, uint32_t& count)
        : line_(board), first_(first), second_(second), count_(count) {}
    [[nodiscard]] bool setImmediateReads() override { return true; }
    [[nodiscard]] bool setLineParameters() override { return line_.setLineParameters(); }
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override {
        for (size_t i = 0; i + 1 < count; ++i) {
            count_ += bytes[i] == first_ && bytes[i + 1] == second_ ? 1 : 0;
        }
        return line_.write(bytes, count);
    }
    [[nodiscard]] bool setBaud(uint32_t baud) override { return line_.setBaud(baud); }
    [[nodiscard]] bool offersBaud(uint32_t baud) const override { return line_.offersBaud(baud); }
    std::optional<uint8_t> readByte() override { return line_.readByte(); }
    bool waitReadable(burnet::Clock& clock, uint32_t startMs, uint32_t limitMs) override {
        return line_.waitReadable(clock, startMs, limitMs);
    }
    [[nodiscard]] bool lineGone() const override { return line_.lineGone(); }

private:
    BoardSerialDevice line_;
    char first_;
    char second_;
    uint32_t& count_;
};

}  // namespace burnet::rig
