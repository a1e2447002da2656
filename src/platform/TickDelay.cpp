#include "platform/TickDelay.h"

#include <ctime>

#include "platform/Clock.h"

namespace burnet {

uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void oneTickDelay(uint16_t count) {
    const uint64_t deadline = monotonicNs() + count * kTickNs;
    while (monotonicNs() < deadline) {
    }
}

}  // namespace burnet
