// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One programmer, opened from a port choice: the clock it runs on, the
// printer-port bank, the serial link's state, the state record and, behind the
// emulated adapter, the emulated chip. The desktop program, the command-line
// tool, the demonstration, the screenshot tool, the emulated serial
// programmer, the benchmarks and the tests all open theirs here.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/programmer/PortChoice.h"
#include "chip/State.h"
#include "link/SerialLinkState.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "platform/UserInterface.h"
#include "platform/WindowlessUi.h"
#include "sim/EmulatedAdapter.h"
#include "sim/EmulatedChip.h"
#include "sim/SimPort.h"

namespace burnet {

enum class ProgrammerTime {
    Real,                 // the steady clock: a chip's own pace
    Virtual,              // a virtual clock: every wait passes at once, exactly
    VirtualWhenEmulated,  // virtual on an emulated port (mapped or chosen), real otherwise
};

// Wraps each port the bank opens, for tools and tests that watch it.
using PortTap = std::function<std::unique_ptr<PortIo>(uint32_t base, std::unique_ptr<PortIo>)>;

struct ProgrammerSettings {
    // The user interface; nullptr gives the programmer one without a screen.
    UserInterface* ui = nullptr;
    ProgrammerTime time = ProgrammerTime::Real;
    // A clock of the caller's (one that records its waits), in place of the
    // one time chooses; it must outlive the programmer.
    Clock* clock = nullptr;
    // The port mappings (BURNET_LPT_*, BURNET_COM3); empty: the process environment.
    EnvironmentLookup lookup = {};
    // The chip of a "sim" mapping that names none: a device index (0 to 3),
    // or -1 for the mapping's own default.
    int simDevice = -1;
    // With a Sim choice: the chip behind the emulated adapter, owned by the
    // caller, in place of the one the mapping would make.
    sim::EmulatedChip* chip = nullptr;
    // Runs when an emulated adapter of a mapping opens, before a line moves.
    std::function<void(sim::SimPort&)> onEmulatedOpen = {};
    PortTap tap = {};
    // An emulated adapter that could not be opened (its file in use by
    // another program, say) is not tried again: one command, one chip, not
    // a chip found changed halfway through.
    bool openEmulatedOnce = false;
};

class Programmer {
public:
    Programmer(const PortChoice& choice, ProgrammerSettings settings);
    // Closes the serial port if it is still open and the printer port.
    ~Programmer();
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    State& state() { return *state_; }
    Clock& clock() { return *clock_; }
    // The clock when it is a virtual one, else nullptr.
    VirtualClock* virtualClock() { return virtual_; }
    PortBank& ports() { return *ports_; }
    // The serial link's state; nullptr for a programmer without a serial port.
    SerialLinkState* serial() { return serial_.get(); }
    const SerialLinkState* serial() const { return serial_.get(); }
    // The emulated adapter a mapping opened, while the bank holds it; else nullptr.
    sim::SimPort* simPort() const { return *simPort_; }
    // The emulated chip: the caller's, or that of the open emulated adapter.
    sim::EmulatedChip* chip() const;
    // The adapter in front of the caller's chip; nullptr without one.
    sim::EmulatedAdapter* adapter() const { return adapter_.get(); }

private:
    PortOpener opener(const PortChoice& choice);
    std::unique_ptr<PortIo> openSim(const std::string& value, PortOpenFailure& failure);
    std::unique_ptr<PortIo> openSimOnce(const std::string& value, PortOpenFailure& failure);

    ProgrammerSettings settings_;
    std::unique_ptr<Clock> ownClock_;
    Clock* clock_ = nullptr;
    VirtualClock* virtual_ = nullptr;
    std::unique_ptr<WindowlessUi> ownUi_;
    std::unique_ptr<sim::EmulatedAdapter> adapter_;
    // Shared with the port that clears it when the bank lets the port go.
    std::shared_ptr<sim::SimPort*> simPort_ = std::make_shared<sim::SimPort*>(nullptr);
    std::unique_ptr<PortBank> ports_;
    std::unique_ptr<SerialLinkState> serial_;
    std::unique_ptr<State> state_;
    std::optional<PortOpenFailure> emulatedOpenFailure_;
};

// Opens the programmer a port choice names; it opens its ports at first use.
std::unique_ptr<Programmer> openProgrammer(const PortChoice& choice,
                                           ProgrammerSettings settings = {});

// The desktop program's choice: every port as the environment maps it, and
// none selected until start-up selects the one the options name.
PortChoice desktopPortChoice();

// No port at all, for file work: every open fails.
PortChoice noPortChoice();

// The emulated adapter in front of a chip the caller gives (settings.chip).
PortChoice emulatedChipChoice();

// The printer-port programmer inside the emulated serial programmer, which its
// firmware drives the chip with: the adapter in front of chip, on a virtual
// clock of its own, without a screen.
std::unique_ptr<Programmer> openFirmwareProgrammer(sim::EmulatedChip& chip);

}  // namespace burnet
