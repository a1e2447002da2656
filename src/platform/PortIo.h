#pragma once
// One printer port as the line driver sees it: the data register (base address)
// and the status register (base + 1). The control register is never used.

#include <cstdint>

namespace burnet {

class PortIo {
public:
    virtual ~PortIo() = default;
    virtual uint8_t readData() = 0;
    virtual void writeData(uint8_t value) = 0;
    virtual uint8_t readStatus() = 0;
};

}  // namespace burnet
