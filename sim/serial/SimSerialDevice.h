#pragma once
// The emulated programmer on the end of an in-process line: what the host
// writes goes straight to the firmware, and each byte of the answers becomes
// readable at its time on the host's clock. With a virtual clock every pause
// of the programmer (and every time-out of the host) passes at once and
// exactly; with the steady clock they last as long as they say.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "sim/ChipFile.h"
#include "sim/EmulatedChip.h"
#include "sim/serial/SerialProgrammer.h"

namespace burnet::sim {

class SimSerialDevice final : public burnet::SerialDevice {
public:
    // faults, when given, tells what the programmer's chip could not keep (takeFault).
    SimSerialDevice(SerialProgrammer& programmer, burnet::Clock& clock,
                    std::function<std::string()> faults = {});

    [[nodiscard]] bool setImmediateReads() override { return true; }
    [[nodiscard]] bool setLineParameters() override { return true; }
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override;
    std::optional<uint8_t> readByte() override;
    bool waitReadable(burnet::Clock& clock, uint32_t startMs, uint32_t limitMs) override;
    std::string takeFault() override { return faults_ ? faults_() : std::string(); }

private:
    struct TimedByte {
        uint64_t ns;
        uint8_t byte;
    };
    bool byteDue() const;

    SerialProgrammer& programmer_;
    burnet::Clock& clock_;
    std::function<std::string()> faults_;
    std::deque<TimedByte> incoming_;
    uint64_t lastScheduledNs_ = 0;
};

// A chip and the programmer's firmware in front of it, for the mapping
// "sim[:FILE][,CHIP]". With a file, the chip is kept in it (sim/ChipFile.h):
// the file is locked while this lives, read again each time the chip enters
// programming mode and written when it leaves it changed.
class SimSerialProgrammer {
public:
    explicit SimSerialProgrammer(ChipKind kind, std::string file = {});
    SimSerialProgrammer(const SimSerialProgrammer&) = delete;
    SimSerialProgrammer& operator=(const SimSerialProgrammer&) = delete;

    // Opens the file, if there is one; false with the reason when it cannot be used.
    [[nodiscard]] bool load(std::string& error);

    EmulatedChip& chip() { return chip_; }
    SerialProgrammer& firmware() { return firmware_; }
    // Why the last write of the file failed; empty after a good one.
    const std::string& lastSaveError() const;
    // The first fault of the file since the last call (see PortIo::takeFault).
    std::string takeFault();

private:
    EmulatedChip chip_;
    SerialProgrammer firmware_;
    std::string path_;
    std::unique_ptr<ChipFile> file_;
    std::string fault_;
};

// Opens every port name as the given programmer, on the host's clock.
burnet::SerialOpener simSerialOpener(SerialProgrammer& programmer, burnet::Clock& clock);

// The opener for the programmer's port as the desktop program and the
// command-line tool use it: the emulated programmer when the port's mapping
// (BURNET_COM3) is "sim[:FILE][,CHIP]", kept from one open to the next so the
// chip keeps its contents; otherwise the terminal device the port maps to.
burnet::SerialOpener programmerSerialOpener(burnet::Clock& clock);

}  // namespace burnet::sim
