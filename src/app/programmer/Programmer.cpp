// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/programmer/Programmer.h"

#include <optional>

#include "app/programmer/ProgrammerSerialOpener.h"
#include "link/SerialLink.h"
#include "platform/PortTable.h"
#include "platform/PpdevPort.h"
#include "platform/PrinterPortOpener.h"
#include "platform/TermiosSerialDevice.h"

namespace burnet {

namespace {

constexpr char kNoPortReason[] = "no chip is used by this command";

// An emulated adapter that a mapping opened, which tells the programmer when
// the bank lets it go.
class HeldSimPort final : public PortIo {
public:
    HeldSimPort(std::unique_ptr<PortIo> port, std::shared_ptr<sim::SimPort*> held)
        : port_(std::move(port)), held_(std::move(held)) {
        *held_ = static_cast<sim::SimPort*>(port_.get());
    }
    ~HeldSimPort() override { *held_ = nullptr; }
    uint8_t readData() override { return port_->readData(); }
    void writeData(uint8_t value) override { port_->writeData(value); }
    uint8_t readStatus() override { return port_->readStatus(); }
    std::string takeFault() override { return port_->takeFault(); }

private:
    std::unique_ptr<PortIo> port_;
    std::shared_ptr<sim::SimPort*> held_;
};

EnvironmentLookup processLookup() {
    return systemPortEnvironment().lookup;
}

}  // namespace

Programmer::Programmer(const PortChoice& choice, ProgrammerSettings settings)
    : settings_(std::move(settings)) {
    if (!settings_.lookup) {
        settings_.lookup = processLookup();
    }
    const bool virtualTime = settings_.time == ProgrammerTime::Virtual ||
                             (settings_.time == ProgrammerTime::VirtualWhenEmulated &&
                              isEmulatedPort(choice, settings_.lookup));
    if (settings_.clock) {
        clock_ = settings_.clock;
        virtual_ = dynamic_cast<VirtualClock*>(clock_);
    } else if (virtualTime) {
        auto clock = std::make_unique<VirtualClock>();
        virtual_ = clock.get();
        ownClock_ = std::move(clock);
    } else {
        ownClock_ = std::make_unique<SteadyClock>();
    }
    if (ownClock_) {
        clock_ = ownClock_.get();
    }
    UserInterface* ui = settings_.ui;
    if (!ui) {
        ownUi_ = std::make_unique<WindowlessUi>();
        ui = ownUi_.get();
    }
    if (choice.kind == PortKind::Sim && settings_.chip) {
        adapter_ = std::make_unique<sim::EmulatedAdapter>(*settings_.chip, *clock_);
    }
    PortOpener open = opener(choice);
    if (settings_.tap) {
        open = [open = std::move(open), tap = settings_.tap](
                   uint32_t base, PortOpenFailure& failure) -> std::unique_ptr<PortIo> {
            std::unique_ptr<PortIo> port = open(base, failure);
            return port ? tap(base, std::move(port)) : nullptr;
        };
    }
    ports_ = std::make_unique<PortBank>(std::move(open));
    state_ = std::make_unique<State>(*clock_, *ports_, *ui);
    state_->portAddress = choice.portAddress;
    auto session = std::make_shared<SerialPortHold>();
    if (choice.kind == PortKind::SerialDevice) {
        serial_ = std::make_unique<SerialLinkState>(fixedTermiosSerialOpener(choice.path, session),
                                                    session);
    } else if (choice.kind != PortKind::None) {
        serial_ =
            std::make_unique<SerialLinkState>(programmerSerialOpener(*clock_, session), session);
    }
    state_->serial = serial_.get();
}

Programmer::~Programmer() {
    endSerialSession(*state_);
    ports_->release();
}

sim::EmulatedChip* Programmer::chip() const {
    if (adapter_) {
        return settings_.chip;
    }
    return *simPort_ ? &(*simPort_)->chip() : nullptr;
}

std::unique_ptr<PortIo> Programmer::openSim(const std::string& value, PortOpenFailure& failure) {
    if (settings_.openEmulatedOnce && emulatedOpenFailure_) {
        failure = *emulatedOpenFailure_;
        return nullptr;
    }
    std::unique_ptr<PortIo> port = openSimOnce(value, failure);
    if (!port) {
        emulatedOpenFailure_ = failure;
    }
    return port;
}

std::unique_ptr<PortIo> Programmer::openSimOnce(const std::string& value,
                                                PortOpenFailure& failure) {
    sim::SimMapping simSpec;
    std::string error;
    if (!sim::parseSimMapping(simMappingWithChip(value, settings_.simDevice), simSpec, error)) {
        failure.reason = error;
        return nullptr;
    }
    std::unique_ptr<PortIo> port = sim::openSimPort(simSpec, *clock_, failure);
    if (!port) {
        return nullptr;
    }
    auto held = std::make_unique<HeldSimPort>(std::move(port), simPort_);
    if (settings_.onEmulatedOpen) {
        settings_.onEmulatedOpen(**simPort_);
    }
    return held;
}

PortOpener Programmer::opener(const PortChoice& choice) {
    switch (choice.kind) {
        case PortKind::None:
            return [](uint32_t, PortOpenFailure& failure) -> std::unique_ptr<PortIo> {
                failure.reason = kNoPortReason;
                return nullptr;
            };
        case PortKind::Sim:
            if (adapter_) {
                return fixedPortOpener(*adapter_);
            }
            return [this, mapping = choice.simMapping](uint32_t, PortOpenFailure& failure) {
                // A port chosen as "sim" is no printer port: its box does not name one.
                failure.port = "the emulated chip";
                return openSim(mapping, failure);
            };
        case PortKind::PrinterDevice:
            return [path = choice.path](uint32_t,
                                        PortOpenFailure& failure) -> std::unique_ptr<PortIo> {
                return PpdevPort::open(path, failure);
            };
        case PortKind::PrinterBase:
        case PortKind::SerialCom3:
        case PortKind::SerialDevice: break;
    }
    PortEnvironment env = systemPortEnvironment();
    env.lookup = settings_.lookup;
    return makePrinterPortOpener(env, [this](const std::string& value, PortOpenFailure& failure) {
        return openSim(value, failure);
    });
}

std::unique_ptr<Programmer> openProgrammer(const PortChoice& choice, ProgrammerSettings settings) {
    return std::make_unique<Programmer>(choice, std::move(settings));
}

PortChoice desktopPortChoice() {
    PortChoice choice;
    choice.portAddress = 0;
    return choice;
}

PortChoice noPortChoice() {
    PortChoice choice;
    choice.kind = PortKind::None;
    return choice;
}

PortChoice emulatedChipChoice() {
    PortChoice choice;
    choice.kind = PortKind::Sim;
    choice.portAddress = portRowNamed("sim")->number;
    choice.simMapping = "sim";
    return choice;
}

std::unique_ptr<Programmer> openFirmwareProgrammer(sim::EmulatedChip& chip) {
    return openProgrammer(emulatedChipChoice(), {.time = ProgrammerTime::Virtual, .chip = &chip});
}

}  // namespace burnet
