#include "ui/Commands.h"

#include "chip/ChipOperations.h"
#include "chip/ConfigWordControls.h"
#include "chip/DeviceId.h"
#include "chip/Sessions.h"
#include "files/BufferFiles.h"
#include "files/OptionsFile.h"
#include "hwtest/HardwareAids.h"
#include "link/LineDriver.h"
#include "platform/PortBank.h"
#include "platform/UserInterface.h"

namespace burnet {

const char* const kInfoText =
    "(Win-) Burnet 84 V 0.99\n\n"
    "A programmer for the PIC16C84, PIC16F84 and PIC16F83.\n\n"
    "Questions, ideas and bug reports: the Burnet 84 project's issue tracker.";

namespace {

constexpr uint32_t kPortTable[] = {0x378, 0x278, 0x3BC, 1, 2, 3, 4};
constexpr int kPortCount = sizeof kPortTable / sizeof kPortTable[0];
constexpr int kReservedMark = 129;  // marks no item: the reserved option byte has no effect
constexpr uint8_t kStartUpPortByte = 0x80;

void eraseWithConfirmation(State& s) {
    const BoxAnswer answer = s.ui->messageBox(
        "This will delete all contents within the chip\n(Codemem, Datamem, "
        "Fuses) !\n\nAre you sure ?",
        "Burnet Request", BoxStyle::OkCancelQuestion, true);
    if (answer != BoxAnswer::Ok) {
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

bool fuseControl(Control control, FuseControl& fuse) {
    switch (control) {
        case Control::LP: fuse = FuseControl::LP; return true;
        case Control::XT: fuse = FuseControl::XT; return true;
        case Control::HS: fuse = FuseControl::HS; return true;
        case Control::RC: fuse = FuseControl::RC; return true;
        case Control::PWRTE: fuse = FuseControl::PWRTE; return true;
        case Control::WDTE: fuse = FuseControl::WDTE; return true;
        case Control::CP: fuse = FuseControl::CP; return true;
        default: return false;
    }
}

}  // namespace

uint32_t portAddressForIndex(int portIndex) {
    return portIndex >= 0 && portIndex < kPortCount ? kPortTable[portIndex] : 0;
}

void runCommand(CommandContext& c, int command) {
    State& s = c.state;
    switch (command) {
        case kCmdLoad: loadBuffer(s); break;
        case kCmdSaveAs: saveBuffer(s); break;
        case kCmdQuit: s.ui->quit(); break;
        case kCmdRead: ReadSession(s); break;
        case kCmdWrite: WriteSession(s); break;
        case kCmdErase: eraseWithConfirmation(s); break;
        case kCmdHardwareTest: HardwareTest(s); break;
        case kCmdAutoChipErase: toggle(s, command, s.options.autoChipErase); break;
        case kCmdConfirmWriting: toggle(s, command, s.options.confirmWriting); break;
        case kCmdSaveOptions: saveOptionsFromControls(c); break;
        case kCmdHelp: startHexView(s); break;
        case kCmdInfo:
            s.ui->messageBox(kInfoText, "Burnet Info", BoxStyle::Information, true);
            break;
        case kCmdWiring:
            WiringWizard(s);
            saveWiringSetup(s, c.settingsDir);
            break;
        default:
            if (command >= kCmdPortLpt1 && command <= kCmdPortCom4) {
                selectPort(s, command);
            }
            break;  // Save, Verify and unknown ids have no action
    }
}

void clickControl(CommandContext& c, Control control) {
    State& s = c.state;
    FuseControl fuse;
    switch (control) {
        case Control::LoadButton: loadBuffer(s); return;
        case Control::SaveButton: saveBuffer(s); return;
        case Control::ReadButton: ReadSession(s); return;
        case Control::WriteButton: WriteSession(s); return;
        case Control::HexViewButton: startHexView(s); return;
        default: break;
    }
    if (fuseControl(control, fuse)) {
        fuseClicked(s, fuse);
        refreshOpenHexView(s);
    }
}

void deviceSelectionChanged(CommandContext& c) {
    syncConfigWord(c.state);
    refreshOpenHexView(c.state);
}

bool isChipWork(int command) {
    return command == kCmdRead || command == kCmdWrite || command == kCmdErase ||
           command == kCmdHardwareTest || command == kCmdWiring;
}

bool isChipWork(Control control) {
    return control == Control::ReadButton || control == Control::WriteButton;
}

void startUp(CommandContext& c) {
    State& s = c.state;
    UserInterface& ui = *s.ui;
    s.wiring = WiringSetup{};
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
    if (o.portIndex < kPortCount) {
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
    if (usesPrinterPort(s)) {
        // A program without its adapter still starts quietly.
        if (PortIo* port = acquirePrinterPort(s, false)) {
            port->writeData(kStartUpPortByte);
        }
    }
    syncConfigWord(s);
}

}  // namespace burnet
