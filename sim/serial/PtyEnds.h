// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ends of a pseudo-terminal served on a thread: the master, the slave
// held open so that the master does not hang up while no host has the port
// open, and a pipe that wakes the serving thread out of its poll.

#include <string>

namespace burnet::sim {

class PtyEnds {
public:
    PtyEnds() = default;
    ~PtyEnds() { close(); }
    PtyEnds(const PtyEnds&) = delete;
    PtyEnds& operator=(const PtyEnds&) = delete;

    // Opens the pseudo-terminal, holds its slave and makes the master
    // non-blocking; false with the reason when it cannot be had.
    [[nodiscard]] bool open(std::string& error);
    // Closes whatever is still open.
    void close();
    void closeMaster();
    void closeSlaveHold();

    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }
    // The end of the wake pipe the serving thread polls.
    int wakeFd() const { return wake_[0]; }
    // Wakes the serving thread out of its poll.
    void wake();

private:
    int master_ = -1;
    int slaveHold_ = -1;
    int wake_[2] = {-1, -1};
    std::string slavePath_;
};

}  // namespace burnet::sim
