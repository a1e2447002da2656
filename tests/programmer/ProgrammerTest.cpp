// SPDX-License-Identifier: GPL-3.0-or-later
// The programmer factory: which clock a port choice runs on, what its ports
// open (the emulated chip of a mapping, kept in its file; a device; nothing),
// and that the emulated chip it hands out is the one the bank holds.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/programmer/Programmer.h"
#include "chip/ChipOperations.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace burnet {
namespace {

EnvironmentLookup mappings(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

PortChoice choiceOf(const std::string& text, int device = 1) {
    PortChoice choice;
    std::string error;
    EXPECT_TRUE(parsePortChoice(text, device, choice, error)) << text << ": " << error;
    return choice;
}

TEST(Programmer, EmulatedPortsRunOnVirtualTimeUnlessAskedOtherwise) {
    struct Case {
        const char* port;
        const char* variable;  // mapped to the emulator, or empty
        ProgrammerTime time;
        bool virtualTime;
    };
    const Case cases[] = {
        {"sim", "", ProgrammerTime::VirtualWhenEmulated, true},
        {"lpt2", "BURNET_LPT_278", ProgrammerTime::VirtualWhenEmulated, true},
        {"lpt1", "BURNET_LPT_278", ProgrammerTime::VirtualWhenEmulated, false},
        {"com3", "BURNET_COM3", ProgrammerTime::VirtualWhenEmulated, true},
        {"/dev/ttyUSB7", "BURNET_COM3", ProgrammerTime::VirtualWhenEmulated, false},
        {"sim", "", ProgrammerTime::Real, false},
        {"lpt1", "", ProgrammerTime::Virtual, true},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> env;
        if (*c.variable) {
            env[c.variable] = "sim";
        }
        const auto programmer =
            openProgrammer(choiceOf(c.port), {.time = c.time, .lookup = mappings(env)});
        EXPECT_EQ(programmer->virtualClock() != nullptr, c.virtualTime) << c.port;
        EXPECT_EQ(&programmer->clock(), programmer->state().clock) << c.port;
    }
}

TEST(Programmer, AMappedEmulatorKeepsTheChipInItsFileAndIsGoneWithThePort) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const EnvironmentLookup env = mappings({{"BURNET_LPT_278", "sim:" + dir.file("chip.sim")}});
    const ProgrammerSettings settings{
        .time = ProgrammerTime::VirtualWhenEmulated, .lookup = env, .simDevice = 2};
    {
        auto programmer = openProgrammer(choiceOf("lpt2"), settings);
        EXPECT_EQ(programmer->chip(), nullptr);  // opened at first use
        State& s = programmer->state();
        for (uint32_t w = 0; w < 16; ++w) {
            s.image.putWord(codeOffset(w), static_cast<uint16_t>(0x2800 + w));
        }
        writeCode(s, 16);
        ASSERT_EQ(s.sessionFailed, 0);
        ASSERT_NE(programmer->chip(), nullptr);
        EXPECT_EQ(programmer->chip()->programWords(), 512u);  // the 16F83 the device asks for
        EXPECT_EQ(&programmer->simPort()->chip(), programmer->chip());
        EXPECT_TRUE(programmer->chip()->violations().empty());
        programmer->ports().release();
        EXPECT_EQ(programmer->simPort(), nullptr);
        EXPECT_EQ(programmer->chip(), nullptr);
    }
    auto programmer = openProgrammer(choiceOf("lpt2"), settings);
    State& s = programmer->state();
    readCode(s, 16);
    ASSERT_EQ(s.sessionFailed, 0);
    for (uint32_t w = 0; w < 16; ++w) {
        EXPECT_EQ(s.image.word(codeOffset(w)), 0x2800 + w) << w;
    }
}

TEST(Programmer, EachOpenIsTappedWithItsBase) {
    sim::EmulatedChip chip(sim::ChipKind::PIC16F84);
    std::vector<uint32_t> bases;
    auto programmer = openProgrammer(emulatedChipChoice(),
                                     {.time = ProgrammerTime::Virtual,
                                      .chip = &chip,
                                      .tap = [&](uint32_t base, std::unique_ptr<PortIo> port) {
                                          bases.push_back(base);
                                          return port;
                                      }});
    State& s = programmer->state();
    EXPECT_EQ(s.portAddress, 0x278u);
    enterProgramMode(s);
    leaveProgramMode(s);
    s.portAddress = 0x378;
    enterProgramMode(s);
    EXPECT_EQ(bases, (std::vector<uint32_t>{0x278, 0x378}));
    EXPECT_EQ(chip.mclr(), sim::MclrLevel::Vpp);  // the caller's chip is behind the adapter
}

TEST(Programmer, ChoicesWithoutAChipSayWhyTheyCannotOpenOne) {
    test::ScriptedUi ui;
    auto none = openProgrammer(noPortChoice(), {.ui = &ui});
    PortOpenFailure failure;
    EXPECT_EQ(none->ports().acquire(0x278, &failure), nullptr);
    EXPECT_EQ(failure.reason, "no chip is used by this command");
    EXPECT_EQ(none->serial(), nullptr);

    test::TempDir dir;
    const std::string device = dir.file("no-such-tty");
    auto serial = openProgrammer(choiceOf(device), {.ui = &ui, .time = ProgrammerTime::Virtual});
    ASSERT_NE(serial->serial(), nullptr);
    enterProgramMode(serial->state());
    EXPECT_EQ(serial->state().sessionFailed, 1);
    EXPECT_EQ(serial->serial()->lastOpenFailure.device, device);
    EXPECT_FALSE(serial->serial()->lastOpenFailure.reason.empty());
}

}  // namespace
}  // namespace burnet
