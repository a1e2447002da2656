#pragma once
// A user interface for timed runs: nothing is shown, every box is answered OK
// (or Yes), PIC 16F84 is selected with both memory boxes checked, and error
// boxes are kept so that a run that failed is not reported as a time.

#include <string>
#include <vector>

#include "ui/UserInterface.h"

namespace burnet::bench {

class BenchUi final : public UserInterface {
public:
    void showStatus(const char* text) override { lastStatus = text; }
    void setProgress(uint16_t, int32_t) override {}
    void showProgressBar(bool) override {}
    BoxAnswer messageBox(const std::string& text, const std::string&, BoxStyle style,
                         bool) override {
        if (style == BoxStyle::Error) {
            errors.push_back(text);
        }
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
    std::string lastStatus;
    std::vector<std::string> errors;
};

}  // namespace burnet::bench
