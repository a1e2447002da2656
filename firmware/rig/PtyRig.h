// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated board on a pseudo-terminal, as a host program sees a board on
// its USB serial port: the slave side is the port to open (point BURNET_COM3
// at slavePath()); a thread of its own runs the board and carries the bytes.
// The board runs as fast as the simulation goes; once it has been quiet for
// kQuietNs (waiting for the host), it waits for the host in real time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "firmware/rig/SimavrBoard.h"
#include "sim/serial/PtyEnds.h"

namespace burnet::rig {

inline constexpr uint64_t kQuietNs = 100000000;

class PtyRig {
public:
    // The board must be loaded and must outlive this object; only the
    // serving thread touches it while it runs (use withBoard).
    explicit PtyRig(SimavrBoard& board) : board_(board) {}
    ~PtyRig();
    PtyRig(const PtyRig&) = delete;
    PtyRig& operator=(const PtyRig&) = delete;

    // With the reset on opening: the slave is not held, and each opening of
    // the port by a host raises DTR, which resets the board (held
    // kDtrResetHeldMs, then its bootloader) unless DTR stayed up since the
    // last close (the host cleared HUPCL). The host's rate is the line's; a
    // host that switches to a bootloader's rate (57600, 115200) resets the
    // board as a flashing tool does with its DTR pulse.
    void resetOnOpening() { resetOnOpen_ = true; }
    [[nodiscard]] bool start(std::string& error);
    // Openings by a host that reset the board.
    uint64_t openingResets() const { return openingResets_; }
    void stop();
    const std::string& slavePath() const { return ends_.slavePath(); }

    // Runs f on the board while the serving thread keeps off it.
    void withBoard(const std::function<void(SimavrBoard&)>& f);
    // The cable pulled once the host has sent this many bytes: the
    // pseudo-terminal is closed and the host's port hangs up.
    void hangUpAfter(uint64_t hostBytes) { hangUpAfter_ = hostBytes; }
    uint64_t hostBytes() const { return hostBytes_; }

private:
    void serve();
    void hangUp();
    void watchHost();

    SimavrBoard& board_;
    std::mutex mutex_;
    sim::PtyEnds ends_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> hangUpAfter_{UINT64_MAX};
    std::atomic<uint64_t> hostBytes_{0};
    bool resetOnOpen_ = false;
    bool hostOpen_ = false;
    bool dtrUp_ = false;     // DTR stayed up since the host's last close
    bool hostHupcl_ = true;  // the host's port drops DTR when it closes
    std::atomic<uint64_t> openingResets_{0};
    // When the board's last bytes went to the host, in real time and in the
    // board's.
    std::chrono::steady_clock::time_point toHostAt_{};
    uint64_t toHostAtNs_ = 0;
};

}  // namespace burnet::rig
