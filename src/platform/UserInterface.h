// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the core asks of a user interface. The desktop window implements it,
// the command-line tool implements it on a terminal, and tests script it.
// Every call is made from the thread that runs the chip or file work.

#include <cstdint>
#include <optional>
#include <string>

namespace burnet {

enum class BoxStyle {
    Error,             // one OK button, error icon
    OkCancelQuestion,  // OK and Cancel, question icon
    YesNoQuestion,     // Yes and No, question icon
    Information,       // one OK button, information icon
};

enum class BoxAnswer { Ok, Cancel, Yes, No };

// A fuse control of the main window, by its place among the controls the
// selected chip's configuration word offers (its profile's list: a radio
// button per value of a field of several values, a box per flag).
using FuseControl = int;

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Status bar and progress bar.
    virtual void showStatus(const char* text) = 0;
    virtual void setProgress(uint16_t range, int32_t position) = 0;
    virtual void showProgressBar(bool visible) = 0;

    // A modal message box; owned means it belongs to the main window.
    virtual BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                                 bool owned) = 0;

    // A modal box with a text field, which holds initial at first: what the
    // user gave, or nullopt when the box was cancelled. A user interface
    // without such a box cancels it.
    virtual std::optional<std::string> askText(const std::string& text, const std::string& title,
                                               const std::string& initial) {
        (void)text;
        (void)title;
        (void)initial;
        return std::nullopt;
    }

    // The file chooser. Given the path buffer ("*.hex"), returns the chosen
    // path, or the buffer unchanged when the user cancels.
    virtual std::string chooseFile(const std::string& path, bool save) = 0;

    // The main window's selections, read at the moment of use.
    virtual int selectedDevice() = 0;
    virtual void setSelectedDevice(int index) = 0;
    virtual bool codeMemChecked() = 0;
    virtual bool dataMemChecked() = 0;
    virtual void setCodeMemChecked(bool checked) = 0;
    virtual void setDataMemChecked(bool checked) = 0;

    // The fuse controls.
    virtual bool fuseChecked(FuseControl control) = 0;
    virtual void setFuseChecked(FuseControl control, bool checked) = 0;

    // Menu marks by command id.
    virtual bool menuChecked(int command) = 0;
    virtual void checkMenuItem(int command, bool checked) = 0;
    virtual void checkMenuRadioItem(int first, int last, int chosen) = 0;

    // The hex view.
    virtual bool hexViewRunning() = 0;
    virtual void refreshHexView() = 0;
    virtual void startHexView() = 0;

    // Ends the program (Quit).
    virtual void quit() = 0;
};

}  // namespace burnet
