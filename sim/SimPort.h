#pragma once
// The emulated adapter and chip as a printer port, for the port mapping value
// "sim[:FILE][,CHIP]": CHIP is 16C84, 16F84 (the default), 16F83 or 16F84A. With FILE
// the chip's memory is kept in that file between runs.
//
// The file (2136 bytes, every word little-endian, 16 bits):
//   offset    0   8 bytes  magic "B84CHIP\x01"
//   offset    8   1024 program words (a 16F83 uses the first 512; the rest
//                 are stored as 0x3FFF)
//   offset 2056   8 words 0x2000-0x2007: ID words 0-3, three reserved
//                 words (a 16F84A's device ID at 0x2006 is stored, never
//                 loaded: the chip's own is read only), the configuration word
//   offset 2072   64 data cells, one byte each
// A missing file is an erased chip. The file is written each time the chip
// leaves programming mode, to FILE.tmp first and then renamed over FILE, so a
// crash leaves either the old or the new contents.

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "platform/PortIo.h"
#include "sim/EmulatedAdapter.h"
#include "sim/EmulatedChip.h"

namespace burnet::sim {

struct SimSpec {
    std::string file;  // empty: memory lives only as long as the port
    ChipKind kind = ChipKind::PIC16F84;
};

// Reads a mapping value; false with a readable error when it is not one.
// A FILE holding a comma must be followed by ",CHIP".
[[nodiscard]] bool parseSimMapping(const std::string& value, SimSpec& simSpec, std::string& error);

inline constexpr size_t kSimFileSize = 2136;

// Chip memory to and from the file layout above.
[[nodiscard]] bool loadChipFile(const std::string& path, EmulatedChip& chip, std::string& error);
[[nodiscard]] bool saveChipFile(const std::string& path, const EmulatedChip& chip,
                                std::string& error);

// A PortIo that owns its chip and adapter.
class SimPort final : public burnet::PortIo {
public:
    SimPort(ChipKind kind, burnet::Clock& clock) : chip_(kind), adapter_(chip_, clock) {}
    uint8_t readData() override { return adapter_.readData(); }
    void writeData(uint8_t value) override { adapter_.writeData(value); }
    uint8_t readStatus() override { return adapter_.readStatus(); }

    EmulatedChip& chip() { return chip_; }
    EmulatedAdapter& adapter() { return adapter_; }
    // Why the last write of the file failed; empty after a good one.
    const std::string& lastSaveError() const { return saveError_; }

private:
    friend std::unique_ptr<burnet::PortIo> openSimPort(const SimSpec&, burnet::Clock&,
                                                       burnet::PortOpenFailure&);
    EmulatedChip chip_;
    EmulatedAdapter adapter_;
    std::string file_;
    std::string saveError_;
};

// A SimPort. With a file, the chip's memory is loaded from it (a missing file
// is an erased chip) and written back each time the chip leaves programming
// mode. Returns nullptr with failure.reason filled when the file cannot be used.
std::unique_ptr<burnet::PortIo> openSimPort(const SimSpec& simSpec, burnet::Clock& clock,
                                            burnet::PortOpenFailure& failure);

}  // namespace burnet::sim
