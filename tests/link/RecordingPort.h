#pragma once
// A printer port that remembers every data-register write with the time it
// happened, and whose status register holds whatever the test sets.

#include <cstdint>
#include <vector>

#include "link/LineOps.h"
#include "platform/Clock.h"
#include "platform/PortIo.h"

namespace burnet::test {

struct PortWrite {
    uint64_t ns;
    uint8_t value;
};

class RecordingPort final : public PortIo {
public:
    explicit RecordingPort(Clock& clock) : clock_(clock) {}
    uint8_t readData() override { return data_; }
    void writeData(uint8_t value) override {
        data_ = value;
        writes.push_back({clock_.nowNs(), value});
    }
    uint8_t readStatus() override {
        ++statusReads;
        return status;
    }

    // The data level at each falling clock edge, in order: what a chip
    // latching on the falling edge would take in.
    std::vector<int> latchedBits() const {
        std::vector<int> bits;
        uint8_t previous = writes.empty() ? 0 : 0;
        for (const auto& w : writes) {
            if ((previous & kClockBit) && !(w.value & kClockBit)) {
                const bool high = (w.value & kDataDriveBit) && (w.value & kDataLevelBit);
                bits.push_back(high ? 1 : 0);
            }
            previous = w.value;
        }
        return bits;
    }

    std::vector<PortWrite> writes;
    uint8_t status = 0;
    int statusReads = 0;

private:
    Clock& clock_;
    uint8_t data_ = 0;
};

}  // namespace burnet::test
