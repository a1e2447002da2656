// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Commands.h"

#include <algorithm>

#include "chip/CalibrationLog.h"
#include "chip/ChipNames.h"
#include "chip/ChipOperations.h"
#include "chip/ConfigWordControls.h"
#include "chip/Confirmations.h"
#include "chip/DeviceId.h"
#include "chip/DeviceSwitch.h"
#include "chip/ImageRelayout.h"
#include "chip/ReadWarnings.h"
#include "chip/Sessions.h"
#include "chip/VerifySession.h"
#include "chip/families/EnhancedSessions.h"
#include "chip/profiles/Pic16F8x.h"
#include "files/BufferFiles.h"
#include "files/OptionsFile.h"
#include "hwtest/HardwareAids.h"
#include "hwtest/PackageWiring.h"
#include "link/LineDriver.h"
#include "platform/PortBank.h"
#include "platform/PortTable.h"
#include "platform/UserInterface.h"

namespace burnet {

std::string infoText() {
    return "(Win-) Burnet 84 V 0.99\n\nA programmer for the " +
           chipList(servedDevices(), ChipNameForm::Part, " and ") +
           ".\n\nQuestions, ideas and bug reports: the Burnet 84 project's issue tracker.";
}

namespace {

constexpr int kReservedMark = 129;  // marks no item: the reserved option byte has no effect
constexpr uint8_t kStartUpPortByte = 0x80;

void eraseWithConfirmation(State& s) {
    if (!eraseConfirmed(s)) {
        return;
    }
    if (const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice()); row.enhanced) {
        enhancedEraseSession(s, row);
        return;
    }
    if (!deviceIdAllowsWork(s, deviceRow(s.devices, s.ui->selectedDevice()), ChipWork::Erase)) {
        setStatus(s, "Operation aborted after error !!!");
        showStatus(s);
        return;
    }
    eraseChip(s);
}

void toggle(State& s, int command, uint8_t& option) {
    if (s.ui->menuChecked(command)) {
        s.ui->checkMenuItem(command, false);
        option = 0;
    } else {
        s.ui->checkMenuItem(command, true);
        option = 1;
    }
}

void selectPort(State& s, int command) {
    const int index = command - kCmdPortLpt1;
    s.ui->checkMenuRadioItem(kCmdPortLpt1, kCmdPortCom4, command);
    const uint32_t address = portAddressForIndex(index);
    if (address != s.portAddress) {
        s.ports->release();  // the port in use is kept only while it stays selected
    }
    s.portAddress = address;
    s.options.portIndex = static_cast<uint8_t>(index);
}

void saveOptionsFromControls(CommandContext& c) {
    UserInterface& ui = *c.state.ui;
    saveOptions(c.state, ui.codeMemChecked() ? 1 : 0, ui.dataMemChecked() ? 1 : 0,
                static_cast<uint8_t>(ui.selectedDevice() & 0xFF), c.settingsDir);
}

void startHexView(State& s) {
    if (s.ui->hexViewRunning()) {
        setStatus(s, "Hex-View already running !");
        showStatus(s);
        return;
    }
    s.ui->startHexView();
}

void refreshOpenHexView(State& s) {
    if (s.ui->hexViewRunning()) {
        s.ui->refreshHexView();
    }
}

void load(CommandContext& c, const CommandRow&) {
    loadBuffer(c.state);
    c.state.setAside = SetAside{};  // the buffer is the file's now
}
void save(CommandContext& c, const CommandRow&) {
    if (c.saveAndVerify) {
        saveBuffer(c.state);
    }
}
void verify(CommandContext& c, const CommandRow&) {
    if (c.saveAndVerify) {
        VerifySession(c.state);
    }
}
void quitProgram(CommandContext& c, const CommandRow&) {
    c.state.ui->quit();
}
// What the status bar says of a chip whose protected memories read as
// zeros; nullptr when none did.
const char* protectedReadText(const std::vector<std::string>& warnings) {
    const bool code =
        std::find(warnings.begin(), warnings.end(), kProtectedWarning) != warnings.end();
    const bool data =
        std::find(warnings.begin(), warnings.end(), kDataProtectedWarning) != warnings.end();
    if (code && data) {
        return "The chip is protected: its program and data memory read as zeros";
    }
    if (code || data) {
        return code ? "The chip is protected: its program memory reads as zeros"
                    : "The chip is protected: its data memory reads as zeros";
    }
    return nullptr;
}

void read(CommandContext& c, const CommandRow&) {
    State& s = c.state;
    ReadSession(s);
    s.setAside = SetAside{};  // the buffer is the chip's now
    // A chip with a device ID that reads all ones or all zeros is no chip at
    // all, and one whose memories read as zeros is protected: said in the
    // status bar, as the command-line tool warns of it. The original chips'
    // Read ends as it always has.
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    if (s.sessionFailed != 0 || row.caps.deviceId == 0) {
        return;
    }
    const std::vector<std::string> warnings =
        readWarnings(s.image, row, ReadParts{s.ui->codeMemChecked(), s.ui->dataMemChecked()});
    if (std::find(warnings.begin(), warnings.end(), kNoChipWarning) != warnings.end()) {
        const uint32_t id = row.layout.deviceIdAddress;
        setStatus(s, "No chip answers: the device ID at 0x%04X reads 0x%04X",
                  static_cast<unsigned>(id),
                  static_cast<unsigned>(s.image.word(row.layout.configOffset(id))));
        showStatus(s);
    } else if (const char* text = protectedReadText(warnings)) {
        setStatus(s, "%s", text);
        showStatus(s);
    }
}
void write(CommandContext& c, const CommandRow&) {
    WriteSession(c.state);
}
void erase(CommandContext& c, const CommandRow&) {
    eraseWithConfirmation(c.state);
}
void hardwareTest(CommandContext& c, const CommandRow&) {
    HardwareTest(c.state);
}
void toggleAutoChipErase(CommandContext& c, const CommandRow& row) {
    toggle(c.state, row.command, c.state.options.autoChipErase);
}
void toggleConfirmWriting(CommandContext& c, const CommandRow& row) {
    toggle(c.state, row.command, c.state.options.confirmWriting);
}
void saveOptionsCommand(CommandContext& c, const CommandRow&) {
    saveOptionsFromControls(c);
}
void port(CommandContext& c, const CommandRow& row) {
    selectPort(c.state, row.command);
}
void hexView(CommandContext& c, const CommandRow&) {
    startHexView(c.state);
}
void info(CommandContext& c, const CommandRow&) {
    c.state.ui->messageBox(infoText(), "Burnet Info", BoxStyle::Information, true);
}
void wiring(CommandContext& c, const CommandRow&) {
    const DeviceEntry& row = deviceRow(c.state.devices, c.state.ui->selectedDevice());
    WiringWizard(c.state, packageWiringText(row.name, row.caps.packagePins));
    saveWiringSetup(c.state, c.settingsDir);
}
void fuse(CommandContext& c, const CommandRow& row) {
    fuseControlClicked(c, *row.fuse);
}

// Every command id and clickable control: the menu command, the control that
// does the same, the action and whether it is chip work. Ids and controls
// without a row (and rows without an action) do nothing.
const CommandRow kCommandTable[] = {
    {kCmdLoad, Control::LoadButton, std::nullopt, load, false},
    {kCmdSave, std::nullopt, std::nullopt, save, false},
    {kCmdSaveAs, Control::SaveButton, std::nullopt, save, false},
    {kCmdQuit, std::nullopt, std::nullopt, quitProgram, false},
    {kCmdRead, Control::ReadButton, std::nullopt, read, true},
    {kCmdWrite, Control::WriteButton, std::nullopt, write, true},
    {kCmdVerify, Control::VerifyButton, std::nullopt, verify, true},
    {kCmdErase, std::nullopt, std::nullopt, erase, true},
    {kCmdHardwareTest, std::nullopt, std::nullopt, hardwareTest, true},
    {kCmdAutoChipErase, std::nullopt, std::nullopt, toggleAutoChipErase, false},
    {kCmdConfirmWriting, std::nullopt, std::nullopt, toggleConfirmWriting, false},
    {kCmdSaveOptions, std::nullopt, std::nullopt, saveOptionsCommand, false},
    {kCmdPortLpt1, std::nullopt, std::nullopt, port, false},
    {kCmdPortLpt2, std::nullopt, std::nullopt, port, false},
    {kCmdPortLpt3, std::nullopt, std::nullopt, port, false},
    {kCmdPortCom1, std::nullopt, std::nullopt, port, false},
    {kCmdPortCom2, std::nullopt, std::nullopt, port, false},
    {kCmdPortCom3, std::nullopt, std::nullopt, port, false},
    {kCmdPortCom4, std::nullopt, std::nullopt, port, false},
    {kCmdHelp, Control::HexViewButton, std::nullopt, hexView, false},
    {kCmdInfo, std::nullopt, std::nullopt, info, false},
    {kCmdWiring, std::nullopt, std::nullopt, wiring, true},
    {kNoCommand, Control::LP, f8x::LP, fuse, false},
    {kNoCommand, Control::XT, f8x::XT, fuse, false},
    {kNoCommand, Control::HS, f8x::HS, fuse, false},
    {kNoCommand, Control::RC, f8x::RC, fuse, false},
    {kNoCommand, Control::PWRTE, f8x::PWRTE, fuse, false},
    {kNoCommand, Control::WDTE, f8x::WDTE, fuse, false},
    {kNoCommand, Control::CP, f8x::CP, fuse, false},
};

}  // namespace

uint32_t portAddressForIndex(int portIndex) {
    const PortRow* row = portRowForIndex(portIndex);
    return row ? row->number : 0;
}

void runCommand(CommandContext& c, int command) {
    const CommandRow* row = commandRow(command);
    if (row && row->action) {
        row->action(c, *row);
    }
}

void clickControl(CommandContext& c, Control control) {
    const CommandRow* row = controlRow(control);
    if (row && row->action) {
        row->action(c, *row);
    }
}

void fuseControlClicked(CommandContext& c, FuseControl control) {
    fuseClicked(c.state, control);
    refreshOpenHexView(c.state);
}

void deviceSelectionChanged(CommandContext& c) {
    State& s = c.state;
    const int to = s.ui->selectedDevice();
    const std::string question = deviceSwitchQuestion(s, to);
    if (!question.empty() && s.ui->messageBox(question, kRequestTitle, BoxStyle::OkCancelQuestion,
                                              true) != BoxAnswer::Ok) {
        // The device the image follows stays selected, its controls shown.
        s.ui->setSelectedDevice(s.imageDevice);
        syncConfigWord(s);
        return;
    }
    switchImageToDevice(s, to);
    syncConfigWord(s);
    refreshOpenHexView(s);
}

bool isChipWork(int command) {
    const CommandRow* row = commandRow(command);
    return row && row->chipWork;
}

bool isChipWork(Control control) {
    const CommandRow* row = controlRow(control);
    return row && row->chipWork;
}

std::optional<Control> controlOfFuse(FuseControl fuse) {
    for (const CommandRow& row : kCommandTable) {
        if (row.fuse == fuse) {
            return row.control;
        }
    }
    return std::nullopt;
}

const CommandRow* commandRow(int command) {
    for (const CommandRow& row : kCommandTable) {
        if (row.command == command && command != kNoCommand) {
            return &row;
        }
    }
    return nullptr;
}

const CommandRow* controlRow(Control control) {
    for (const CommandRow& row : kCommandTable) {
        if (row.control == control) {
            return &row;
        }
    }
    return nullptr;
}

void startUp(CommandContext& c) {
    State& s = c.state;
    UserInterface& ui = *s.ui;
    s.wiring = WiringSetup{};
    s.calibrationChoice.logPath = calibrationLogPath();
    s.calibrationChoice.ask = true;
    loadOptions(s.options, c.settingsDir);
    const Options& o = s.options;
    if (o.autoChipErase) {
        ui.checkMenuItem(kCmdAutoChipErase, true);
    }
    if (o.reservedFlag) {
        ui.checkMenuItem(kReservedMark, true);
    }
    if (o.confirmWriting) {
        ui.checkMenuItem(kCmdConfirmWriting, true);
    }
    if (portRowForIndex(o.portIndex)) {
        ui.checkMenuRadioItem(kCmdPortLpt1, kCmdPortCom4, kCmdPortLpt1 + o.portIndex);
        s.portAddress = portAddressForIndex(o.portIndex);
    }
    if (o.codeSelected) {
        ui.setCodeMemChecked(true);
    }
    if (o.dataSelected) {
        ui.setDataMemChecked(true);
    }
    ui.setSelectedDevice(o.deviceIndex > kHighestDeviceIndex ? 0 : o.deviceIndex);
    adoptSelectedLayout(s);
    if (usesPrinterPort(s)) {
        // A program without its adapter still starts quietly.
        if (PortIo* port = acquirePrinterPort(s, false)) {
            port->writeData(kStartUpPortByte);
        }
    }
    syncConfigWord(s);
}

}  // namespace burnet
