// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial port held for a whole session of chip work: from the first chip
// operation's open to the end of the command, across the closes and opens of
// the port between operations, so that no other program gets in during the
// pauses between a session's stages. The hold is an exclusive flock(2) on a
// descriptor of the device kept for the purpose; the kernel lets it go with
// the process, however the process ends.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/SerialDevice.h"

namespace burnet {

class SerialPortHold {
public:
    SerialPortHold() = default;
    ~SerialPortHold();
    SerialPortHold(const SerialPortHold&) = delete;
    SerialPortHold& operator=(const SerialPortHold&) = delete;

    // Holds the terminal device at path, or finds it held already. False with
    // failure filled in (inUse) when another program holds it; true, holding
    // nothing, when path names no terminal one can hold (the open that follows
    // says why it cannot be used).
    [[nodiscard]] bool take(const std::string& path, SerialOpenFailure& failure);
    // Whether the device an open descriptor is on is held here.
    [[nodiscard]] bool holds(int fd) const;
    // Lets every held device go: the session is over.
    void release();

private:
    struct Held {
        int fd;
        dev_t device;
    };
    std::vector<Held> held_;
};

// Whether the open terminal is a pseudo-terminal: its exclusive mode belongs
// to the pair and outlives the process that set it while the other end stays
// open, so it is never set there.
[[nodiscard]] bool isPseudoTerminal(int fd);

}  // namespace burnet
