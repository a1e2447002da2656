// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/programmer/ProgrammerSerialOpener.h"

#include <memory>
#include <string>
#include <utility>

#include "app/programmer/Programmer.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/TermiosSerialDevice.h"
#include "sim/ChipFile.h"
#include "sim/SimPort.h"
#include "sim/serial/SerialProgrammer.h"
#include "sim/serial/SimSerialDevice.h"

namespace burnet {

namespace {

// A chip and the programmer's firmware in front of it, for the mapping
// "sim[:FILE][,CHIP]". With a file, the chip is kept in it (sim/ChipFile.h):
// the file is held while this lives, read again each time the chip enters
// programming mode and written when it leaves it changed; what could not be
// kept is the line's fault (SerialDevice::takeFault).
class EmulatedSerialProgrammer {
public:
    explicit EmulatedSerialProgrammer(const sim::SimMapping& simSpec)
        : chip_(simSpec.kind, simSpec.switches),
          firmware_(link_->state(), chip_),
          path_(simSpec.file) {
        // The line log is for tests that watch the lines; a long session would fill it.
        chip_.setLineLogging(false);
        firmware_.paced = true;
    }

    // Opens the file, if there is one; false with the reason when it cannot be used.
    [[nodiscard]] bool load(std::string& error) {
        if (path_.empty()) {
            return true;
        }
        file_ = sim::ChipFile::open(path_, chip_, error);
        if (!file_) {
            return false;
        }
        sim::keepChipInFile(chip_, *file_, [this](const std::string& fault) {
            if (fault_.empty()) {
                fault_ = fault;  // the first, until the link takes it
            }
        });
        return true;
    }

    sim::SerialProgrammer& firmware() { return firmware_; }
    std::string takeFault() { return std::exchange(fault_, std::string()); }

private:
    sim::EmulatedChip chip_;
    // The firmware's own printer-port programmer, on its own virtual clock.
    std::unique_ptr<Programmer> link_ = openFirmwareProgrammer(chip_);
    sim::SerialProgrammer firmware_;
    std::string path_;
    std::unique_ptr<sim::ChipFile> file_;
    std::string fault_;
};

}  // namespace

SerialOpener programmerSerialOpener(Clock& clock, std::shared_ptr<SerialPortHold> session) {
    struct Emulated {
        std::string mapping;
        std::unique_ptr<EmulatedSerialProgrammer> programmer;
    };
    auto emulated = std::make_shared<Emulated>();
    SerialOpener terminal = termiosSerialOpener(std::move(session));
    return
        [emulated, terminal, &clock](const std::string& name,
                                     SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
            const std::string mapping = serialMapping(name);
            if (!isSimSerialMapping(mapping)) {
                return terminal(name, failure);
            }
            failure.device = mapping;
            if (!emulated->programmer || emulated->mapping != mapping) {
                sim::SimMapping simSpec;
                std::string error;
                if (!sim::parseSimMapping(mapping, simSpec, error)) {
                    failure.reason = error;
                    return nullptr;
                }
                // The file of the one before is let go first: it may be the same.
                emulated->programmer.reset();
                emulated->mapping.clear();
                auto programmer = std::make_unique<EmulatedSerialProgrammer>(simSpec);
                if (!programmer->load(error)) {
                    failure.reason = error;
                    return nullptr;
                }
                emulated->mapping = mapping;
                emulated->programmer = std::move(programmer);
            }
            EmulatedSerialProgrammer* programmer = emulated->programmer.get();
            return std::make_unique<sim::SimSerialDevice>(
                programmer->firmware(), clock, [programmer] { return programmer->takeFault(); });
        };
}

}  // namespace burnet
