// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user interface without a window, for the programs that have none (the
// command-line tool, the demonstration, the serial programmer's firmware,
// the benchmarks): the main window's selections are plain fields, the fuse
// controls and menu marks are not kept, the hex view never runs, and boxes
// are answered with OK (Yes for a question). Each program overrides what it
// shows.

#include <string>

#include "platform/UserInterface.h"

namespace burnet {

class WindowlessUi : public UserInterface {
public:
    void showStatus(const char*) override {}
    void setProgress(uint16_t, int32_t) override {}
    void showProgressBar(bool) override {}
    BoxAnswer messageBox(const std::string&, const std::string&, BoxStyle style, bool) override {
        return style == BoxStyle::YesNoQuestion ? BoxAnswer::Yes : BoxAnswer::Ok;
    }
    std::string chooseFile(const std::string& path, bool) override { return path; }
    int selectedDevice() override { return device; }
    void setSelectedDevice(int index) override { device = index; }
    bool codeMemChecked() override { return codeMem; }
    bool dataMemChecked() override { return dataMem; }
    void setCodeMemChecked(bool checked) override { codeMem = checked; }
    void setDataMemChecked(bool checked) override { dataMem = checked; }
    bool fuseChecked(FuseControl) override { return false; }
    void setFuseChecked(FuseControl, bool) override {}
    bool menuChecked(int) override { return false; }
    void checkMenuItem(int, bool) override {}
    void checkMenuRadioItem(int, int, int) override {}
    bool hexViewRunning() override { return false; }
    void refreshHexView() override {}
    void startHexView() override {}
    void quit() override {}

    int device = 1;  // PIC 16F84
    bool codeMem = true;
    bool dataMem = true;
};

}  // namespace burnet
