#include "app/programmer/ProgrammerSerialOpener.h"

#include <memory>
#include <string>

#include "app/programmer/Programmer.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/TermiosSerialDevice.h"
#include "sim/SimPort.h"
#include "sim/serial/SerialProgrammer.h"
#include "sim/serial/SimSerialDevice.h"

namespace burnet {

namespace {

// A chip and the programmer's firmware in front of it, for the mapping
// "sim[:FILE][,CHIP]". With a file, the chip's memory is loaded from it (a
// missing file is an erased chip) and written back each time the chip leaves
// programming mode.
class EmulatedSerialProgrammer {
public:
    EmulatedSerialProgrammer(sim::ChipKind kind, std::string file)
        : chip_(kind), firmware_(link_->state(), chip_), file_(std::move(file)) {
        // The line log is for tests that watch the lines; a long session would fill it.
        chip_.setLineLogging(false);
        firmware_.paced = true;
    }

    // Loads the file, if there is one; false with the reason when it cannot be used.
    [[nodiscard]] bool load(std::string& error) {
        return file_.empty() || sim::keepChipInFile(chip_, file_, saveError_, error);
    }

    sim::SerialProgrammer& firmware() { return firmware_; }

private:
    sim::EmulatedChip chip_;
    // The firmware's own printer-port programmer, on its own virtual clock.
    std::unique_ptr<Programmer> link_ = openFirmwareProgrammer(chip_);
    sim::SerialProgrammer firmware_;
    std::string file_;
    std::string saveError_;
};

}  // namespace

SerialOpener programmerSerialOpener(Clock& clock) {
    struct Emulated {
        std::string mapping;
        std::unique_ptr<EmulatedSerialProgrammer> programmer;
    };
    auto emulated = std::make_shared<Emulated>();
    SerialOpener terminal = termiosSerialOpener();
    return
        [emulated, terminal, &clock](const std::string& name,
                                     SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
            const std::string mapping = serialMapping(name);
            if (!isSimSerialMapping(mapping)) {
                return terminal(name, failure);
            }
            failure.device = mapping;
            if (!emulated->programmer || emulated->mapping != mapping) {
                sim::SimSpec simSpec;
                std::string error;
                if (!sim::parseSimMapping(mapping, simSpec, error)) {
                    failure.reason = error;
                    return nullptr;
                }
                auto programmer =
                    std::make_unique<EmulatedSerialProgrammer>(simSpec.kind, simSpec.file);
                if (!programmer->load(error)) {
                    failure.reason = error;
                    return nullptr;
                }
                emulated->mapping = mapping;
                emulated->programmer = std::move(programmer);
            }
            return std::make_unique<sim::SimSerialDevice>(emulated->programmer->firmware(), clock);
        };
}

}  // namespace burnet
