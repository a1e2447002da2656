// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A printer port that remembers every data-register write with the time it
// happened, and whose status register holds whatever the test sets.

#include <cstdint>
#include <cstdio>
#include <string>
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
        events.push_back({clock_.nowNs(), value});
    }
    uint8_t readStatus() override {
        ++statusReads;
        events.push_back({clock_.nowNs(), -1});
        return status;
    }

    // The events as text: each data-register write as two hex digits, each
    // status read as "S", and a "t" for every tick of time that passed
    // between fromNs, the events and toNs.
    std::string trace(uint64_t fromNs, uint64_t toNs) const {
        std::string text;
        uint64_t at = fromNs;
        auto ticksTo = [&](uint64_t ns) {
            for (; at + kTickNs <= ns; at += kTickNs) {
                text += "t ";
            }
        };
        for (const auto& e : events) {
            ticksTo(e.ns);
            if (e.value < 0) {
                text += "S ";
                continue;
            }
            char item[4];
            std::snprintf(item, sizeof item, "%02X ", static_cast<unsigned>(e.value & 0xFF));
            text += item;
        }
        ticksTo(toNs);
        if (!text.empty()) {
            text.pop_back();
        }
        return text;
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

    struct Event {
        uint64_t ns;
        int value;  // the byte written, or -1 for a status read
    };

    std::vector<PortWrite> writes;
    std::vector<Event> events;
    uint8_t status = 0;
    int statusReads = 0;

private:
    Clock& clock_;
    uint8_t data_ = 0;
};

}  // namespace burnet::test
