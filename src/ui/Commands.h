// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's commands, without any window code: the window maps menu
// items, button clicks, fuse clicks and the device list's selection change
// onto these, and everything else happens here over the UserInterface port.

#include <optional>
#include <string>

#include "chip/State.h"
#include "platform/UserInterface.h"

namespace burnet {

enum CommandId : int {
    kCmdLoad = 10,
    kCmdSave = 11,
    kCmdSaveAs = 12,
    kCmdQuit = 13,
    kCmdRead = 14,
    kCmdWrite = 15,
    kCmdVerify = 16,
    kCmdErase = 18,
    kCmdHardwareTest = 19,
    kCmdAutoChipErase = 20,
    kCmdConfirmWriting = 21,
    kCmdSaveOptions = 22,
    kCmdPortLpt1 = 23,  // 23 to 29: the port table
    kCmdPortLpt2 = 24,
    kCmdPortLpt3 = 25,
    kCmdPortCom1 = 26,
    kCmdPortCom2 = 27,
    kCmdPortCom3 = 28,
    kCmdPortCom4 = 29,
    kCmdHelp = 30,
    kCmdInfo = 31,
    kCmdSaveAndVerify = 32,  // the window's own setting, not a command of this table
    kCmdWiring = 55,
};

// The main window's clickable controls.
enum class Control {
    LoadButton,
    SaveButton,
    ReadButton,
    WriteButton,
    VerifyButton,
    HexViewButton,
    LP,
    XT,
    HS,
    RC,
    PWRTE,
    WDTE,
    CP,
    CodeMemBox,
    DataMemBox,
    GroupBox,
};

// Where the command files live ("brn.ini", "brn.set"): the current directory.
// Save and Verify do their work only while saveAndVerify is on (the
// window's "Enable Save and Verify"); off, as shipped, they do nothing.
struct CommandContext {
    State& state;
    std::string settingsDir = ".";
    bool saveAndVerify = false;
};

inline constexpr int kNoCommand = 0;  // a control's row without a menu command

// One row of the command table: a menu command id (or kNoCommand), the
// control whose click does the same (if any), the fuse control that control
// is (if it is one), what it does (nullptr: nothing), and whether that is
// chip work.
struct CommandRow {
    int command;
    std::optional<Control> control;
    std::optional<FuseControl> fuse;
    void (*action)(CommandContext& c, const CommandRow& row);
    bool chipWork;
};

// The row of a command id, of a control; nullptr when there is none.
const CommandRow* commandRow(int command);
const CommandRow* controlRow(Control control);

// The control of the classic chips' window that is the given fuse control.
std::optional<Control> controlOfFuse(FuseControl fuse);

// Runs a menu command; an id without an action does nothing.
void runCommand(CommandContext& c, int command);

// A click on a control (after the control has changed its own state).
void clickControl(CommandContext& c, Control control);

// A click on a fuse control, by its place in the selected chip's list (after
// the control has changed its own state): its rule, then an open hex view
// repainted.
void fuseControlClicked(CommandContext& c, FuseControl control);

// The device list's selection changed: the image moves to the chip's layout
// and its configuration word to the chip's fields (chip/DeviceSwitch.h),
// after a "Burnet Request" box when something would go (Cancel selects the
// device the image follows again), then the fuse controls and an open hex
// view follow.
void deviceSelectionChanged(CommandContext& c);

// Whether a command or click does chip work (a session, the erase, the
// hardware aids): the window runs those on its worker thread and takes no
// other command meanwhile.
bool isChipWork(int command);
bool isChipWork(Control control);

// Command 23 + index selects the port table's row at that index (0 to 6).
uint32_t portAddressForIndex(int portIndex);  // 0 for an index outside the table

// Start-up after the window exists: the wiring defaults, the options file over
// the option defaults, applied to the menu, the port, the two boxes and the
// device list, 0x80 to a selected printer port (skipped quietly when it cannot
// be opened), then the configuration word into the fuse controls.
void startUp(CommandContext& c);

// The information box's text: the version and the chips of the device table.
std::string infoText();

}  // namespace burnet
