// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated adapter and chip as a printer port, for the port mapping value
// "sim[:FILE][,CHIP[,config0]]": CHIP is a device row's short name (16C84,
// 16F84, the default, 16F83, 16F84A, 16F627A, 16F628A, 16F648A); config0
// makes the chip read its configuration word's unimplemented bits as 0, as
// the 16F62xA's data sheet has them (the emulated chip's switch
// configWordGapsReadZero).
// With FILE the chip's memory is kept in that file between runs
// (sim/ChipFile.h): the port holds the file's lock while it is open, reads the
// file again each time the chip enters programming mode and writes it when
// the chip leaves programming mode with its memory changed. A file that cannot be read or
// written then is a fault of the port (takeFault), which fails the chip
// operation.

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "platform/PortIo.h"
#include "sim/ChipFile.h"
#include "sim/EmulatedAdapter.h"
#include "sim/EmulatedChip.h"

namespace burnet::sim {

struct SimMapping {
    std::string file;  // empty: memory lives only as long as the port
    ChipKind kind = ChipKind::PIC16F84;
    ChipModelSwitches switches = {};
};

// The option word that sets configWordGapsReadZero.
inline constexpr char kConfigGapsZeroOption[] = "config0";

// The emulated chips by name, in their order: "16C84, 16F84, 16F83 or
// 16F84A" with last " or ", "16C84|16F84|16F83|16F84A" with both "|".
std::string simChipList(const std::string& last, const std::string& between = ", ");

// Reads a mapping value; false with a readable error when it is not one.
// A FILE holding a comma must be followed by ",CHIP"; the option needs the
// CHIP before it.
[[nodiscard]] bool parseSimMapping(const std::string& value, SimMapping& simSpec,
                                   std::string& error);

// A PortIo that owns its chip and adapter.
class SimPort final : public burnet::PortIo {
public:
    SimPort(ChipKind kind, burnet::Clock& clock, ChipModelSwitches switches = {})
        : chip_(kind, switches), adapter_(chip_, clock) {}
    uint8_t readData() override { return adapter_.readData(); }
    void writeData(uint8_t value) override { adapter_.writeData(value); }
    uint8_t readStatus() override { return adapter_.readStatus(); }
    std::string takeFault() override;

    EmulatedChip& chip() { return chip_; }
    EmulatedAdapter& adapter() { return adapter_; }
    // Why the last write of the file failed; empty after a good one.
    const std::string& lastSaveError() const;

private:
    friend std::unique_ptr<burnet::PortIo> openSimPort(const SimMapping&, burnet::Clock&,
                                                       burnet::PortOpenFailure&);
    EmulatedChip chip_;
    EmulatedAdapter adapter_;
    std::unique_ptr<ChipFile> file_;
    std::string fault_;
};

// A SimPort. With a file, the chip's memory is loaded from it (a missing file
// is an erased chip) and the file is kept as above. Returns nullptr with
// failure.reason filled when the file cannot be used: not a regular file,
// read-only, in use by another program, or holding another chip.
std::unique_ptr<burnet::PortIo> openSimPort(const SimMapping& simSpec, burnet::Clock& clock,
                                            burnet::PortOpenFailure& failure);

}  // namespace burnet::sim
