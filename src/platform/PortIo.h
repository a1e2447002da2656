// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One printer port as the line driver sees it: the data register (base address)
// and the status register (base + 1). The control register is never used.

#include <cstdint>
#include <string>

namespace burnet {

class PortIo {
public:
    virtual ~PortIo() = default;
    virtual uint8_t readData() = 0;
    virtual void writeData(uint8_t value) = 0;
    virtual uint8_t readStatus() = 0;
    // What the port could not keep since it was last asked, in words for the
    // user, once; empty when nothing went wrong. Registers keep what they
    // are told; a port with memory behind it (the emulated chip's file) may
    // fail to keep it.
    virtual std::string takeFault() { return {}; }
};

}  // namespace burnet
