// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated programmer on a pseudo-terminal: its firmware serves the
// master side on a thread of its own, and the slave side is the serial port
// a host opens (point BURNET_COM3 at slavePath()). The terminal settings are
// left to the host, which makes them on the slave side; the master side never
// changes them, since that would reset the slave's.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim/EmulatedChip.h"
#include "sim/serial/PtyEnds.h"
#include "sim/serial/SerialProgrammer.h"

namespace burnet::sim {

class PtyProgrammer {
public:
    // Serves the chip through link (see SerialProgrammer); both must outlive
    // this object, and only the serving thread touches them while it runs
    // (use withProgrammer).
    PtyProgrammer(burnet::LinkState& link, EmulatedChip& chip);
    ~PtyProgrammer();
    PtyProgrammer(const PtyProgrammer&) = delete;
    PtyProgrammer& operator=(const PtyProgrammer&) = delete;

    // Opens the pseudo-terminal and starts serving; false with the reason
    // when the pseudo-terminal cannot be had.
    [[nodiscard]] bool start(std::string& error);
    // Stops serving (also when an answer is being paused) and waits for the thread.
    void stop();
    // Stops serving and closes the programmer's end of the line, as a cable
    // pulled out: the host's side sees a hang-up.
    void hangUp();

    const std::string& slavePath() const { return ends_.slavePath(); }

    // Runs f on the firmware while the serving thread keeps off it: to switch
    // faults or to look at the chip.
    void withProgrammer(const std::function<void(SerialProgrammer&)>& f);

private:
    void serve();
    // Pauses for ms, or less when stop is asked; false when stop was asked.
    bool pause(uint32_t ms);
    bool writeAll(const uint8_t* bytes, size_t count);

    SerialProgrammer programmer_;
    std::mutex mutex_;
    PtyEnds ends_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    uint64_t lastAnswerNs_ = 0;  // when the last bytes went to the host (steady clock); 0 before
};

}  // namespace burnet::sim
