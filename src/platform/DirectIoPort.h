// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A printer port driven through the processor's I/O instructions, for machines
// where ppdev cannot be used. Needs the right to touch I/O ports (root or
// CAP_SYS_RAWIO) and exists only on x86; elsewhere opening it always fails.

#include <cstdint>
#include <memory>

#include "platform/PortBank.h"
#include "platform/PortIo.h"

namespace burnet {

class DirectIoPort final : public PortIo {
public:
    // Gains access to the data and status registers (base, base + 1);
    // nullptr with the failure filled in when it cannot.
    [[nodiscard]] static std::unique_ptr<DirectIoPort> open(uint32_t base,
                                                            PortOpenFailure& failure);
    ~DirectIoPort() override;
    DirectIoPort(const DirectIoPort&) = delete;
    DirectIoPort& operator=(const DirectIoPort&) = delete;

    uint8_t readData() override;
    void writeData(uint8_t value) override;
    uint8_t readStatus() override;

    uint32_t base() const { return base_; }

private:
    explicit DirectIoPort(uint32_t base) : base_(base) {}

    uint32_t base_;
};

// The device name a failure of direct access carries.
inline constexpr const char* kDirectIoDevice = "direct I/O";

}  // namespace burnet
