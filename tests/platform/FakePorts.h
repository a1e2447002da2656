// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ports and openers for tests that are about who opens what, not about lines.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PortBank.h"
#include "platform/PortIo.h"

namespace burnet::testing {

// A port that remembers the last byte written and reports its own end.
class MemoryPort final : public PortIo {
public:
    explicit MemoryPort(int* destroyed = nullptr) : destroyed_(destroyed) {}
    ~MemoryPort() override {
        if (destroyed_) {
            ++*destroyed_;
        }
    }
    uint8_t readData() override { return data_; }
    void writeData(uint8_t value) override { data_ = value; }
    uint8_t readStatus() override { return 0x78; }

private:
    int* destroyed_;
    uint8_t data_ = 0;
};

// A sim factory that records every mapping value it is given.
struct CountingSimFactory {
    std::vector<std::string> values;
    PortIo* lastPort = nullptr;
    bool fail = false;

    std::unique_ptr<PortIo> operator()(const std::string& value, PortOpenFailure& failure) {
        values.push_back(value);
        if (fail) {
            failure.reason = "cannot read the chip file";
            return nullptr;
        }
        auto port = std::make_unique<MemoryPort>();
        lastPort = port.get();
        return port;
    }
};

}  // namespace burnet::testing
