// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers of the serial tests: no printer port, a clock whose sleeps pass at once while
// its time still runs with the machine's, the processor time of the calling
// thread, and an environment variable set for one test.

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/PortBank.h"

namespace burnet::test {

// The serial tests select a serial port: no printer port is ever there.
inline PortOpener noPrinterPort() {
    return [](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> { return nullptr; };
}

// Real time plus every sleep skipped so far: chip operations do not pause,
// but a wait on a real device still ends at a real deadline.
class SkippingClock final : public Clock {
public:
    uint32_t nowMs() override { return static_cast<uint32_t>(nowNs() / 1000000u); }
    uint64_t nowNs() override { return real_.nowNs() + skippedNs_; }
    void sleepMs(uint32_t ms) override { skippedNs_ += static_cast<uint64_t>(ms) * 1000000u; }
    void tick() override { skippedNs_ += kTickNs; }

private:
    SteadyClock real_;
    uint64_t skippedNs_ = 0;
};

inline uint64_t threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

inline uint64_t wallNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace burnet::test
