// SPDX-License-Identifier: GPL-3.0-or-later
// The chip operations enter programming mode in the order of the selected
// chip's profile: on the printer port, which powers the chip itself, a
// PIC16F628A's entry (VPP before VDD) starts with MCLR low and goes straight
// to Vpp, a PIC16F84's goes Vcc, GND, Vpp as it always has.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/programmer/Programmer.h"
#include "chip/ChipOperations.h"
#include "sim/EmulatedChip.h"
#include "support/ScriptedUi.h"

namespace burnet::test {
namespace {

// The bytes written to the emulated adapter's data register.
class WrittenPort final : public PortIo {
public:
    WrittenPort(std::unique_ptr<PortIo> target, std::vector<uint8_t>& writes)
        : target_(std::move(target)), writes_(writes) {}
    uint8_t readData() override { return target_->readData(); }
    void writeData(uint8_t value) override {
        writes_.push_back(value);
        target_->writeData(value);
    }
    uint8_t readStatus() override { return target_->readStatus(); }

private:
    std::unique_ptr<PortIo> target_;
    std::vector<uint8_t>& writes_;
};

TEST(EntryOrder, TheChipOperationsEnterAsTheProfileSays) {
    struct Case {
        sim::ChipKind kind;
        int device;
        std::vector<uint8_t> entry;  // the MCLR bytes before the first clock
    };
    const WiringSetup wiring;
    const Case cases[] = {
        {sim::ChipKind::PIC16F84, 1, {wiring.mclrVcc, wiring.mclrGnd, wiring.mclrVpp}},
        {sim::ChipKind::PIC16F628A, 5, {wiring.mclrGnd, wiring.mclrVpp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        sim::EmulatedChip chip(c.kind);
        ScriptedUi ui;
        ui.device = c.device;
        std::vector<uint8_t> writes;
        auto programmer =
            openProgrammer(emulatedChipChoice(),
                           {.ui = &ui,
                            .time = ProgrammerTime::Virtual,
                            .chip = &chip,
                            .tap = [&](uint32_t, std::unique_ptr<PortIo> port) {
                                return std::make_unique<WrittenPort>(std::move(port), writes);
                            }});
        State& s = programmer->state();
        s.portAddress = 0x378;
        readConfig(s);
        ASSERT_FALSE(s.sessionFailed);
        ASSERT_GE(writes.size(), c.entry.size());
        EXPECT_EQ(std::vector<uint8_t>(writes.begin(), writes.begin() + c.entry.size()), c.entry);
        EXPECT_TRUE(chip.violations().empty());
        EXPECT_EQ(
            s.image.word(s.devices[static_cast<size_t>(c.device)].layout.configOffset(0x2007)),
            0x3FFF);
    }
}

}  // namespace
}  // namespace burnet::test
