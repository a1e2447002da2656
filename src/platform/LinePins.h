// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A programming adapter as pins: the lines the system drives to a chip in
// programming mode, and the one it reads back. The line driver's sequences
// are written against this; the printer-port adapter is one kind, and another
// (a board's GPIO lines, the emulated adapter's pins) is one more class.
//
//   clock     output, the chip takes a bit on its falling edge
//   data      output, low or high, or released so that the chip may drive it
//   MCLR/VPP  output, at GND, Vcc or the programming voltage Vpp
//   VDD       output, the chip's supply, on adapters that switch it
//   data in   input, the data line's level as the adapter sees it

#include <cstdint>
#include <optional>
#include <string>

namespace burnet {

enum class DataDrive : uint8_t { Low, High, Released };
enum class MclrDrive : uint8_t { Vcc, Gnd, Vpp };

// The outputs one set changes; an output left empty keeps its level.
struct PinLevels {
    std::optional<bool> clock;
    std::optional<DataDrive> data;
    // A new MCLR level takes clock and data low with it: the printer-port
    // adapter switches all its lines with one byte.
    std::optional<MclrDrive> mclr;
    std::optional<bool> vdd;  // ignored by adapters that power the chip themselves
};

// One output to change.
inline PinLevels clockTo(bool high) {
    PinLevels levels;
    levels.clock = high;
    return levels;
}
inline PinLevels dataTo(DataDrive data) {
    PinLevels levels;
    levels.data = data;
    return levels;
}
inline PinLevels mclrTo(MclrDrive mclr) {
    PinLevels levels;
    levels.mclr = mclr;
    return levels;
}

class LinePins {
public:
    virtual ~LinePins() = default;
    // Changes the outputs named, all at once, and nothing else.
    virtual void set(const PinLevels& levels) = 0;
    // The data line: true when it is high.
    virtual bool readData() = 0;
    // What the adapter could not keep since it was last asked, in words for
    // the user, once; empty when nothing went wrong (as PortIo::takeFault).
    virtual std::string takeFault() { return {}; }
};

}  // namespace burnet
