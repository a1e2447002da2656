#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

#include "platform/TickDelay.h"

namespace burnet {

uint32_t SteadyClock::nowMs() {
    return static_cast<uint32_t>(monotonicNs() / 1000000u);
}

uint64_t SteadyClock::nowNs() {
    return monotonicNs();
}

void SteadyClock::sleepMs(uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void SteadyClock::tick() {
    oneTickDelay(1);
}

void VirtualClock::sleepMs(uint32_t ms) {
    nowNs_ += static_cast<uint64_t>(ms) * 1000000u;
    sleptMs_ += ms;
    ++sleepCount_;
}

void VirtualClock::tick() {
    nowNs_ += kTickNs;
    ++ticks_;
}

}  // namespace burnet
