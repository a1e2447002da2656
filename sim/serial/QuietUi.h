#pragma once
// The programmer's firmware has no screen: a user interface that shows
// nothing and answers every box with OK.

#include "ui/UserInterface.h"

namespace burnet::sim {

class QuietUi final : public burnet::UserInterface {
public:
    void showStatus(const char*) override {}
    void setProgress(uint16_t, int32_t) override {}
    void showProgressBar(bool) override {}
    BoxAnswer messageBox(const std::string&, const std::string&, BoxStyle, bool) override {
        return BoxAnswer::Ok;
    }
    std::string chooseFile(const std::string& path, bool) override { return path; }
    int selectedDevice() override { return 0; }
    void setSelectedDevice(int) override {}
    bool codeMemChecked() override { return false; }
    bool dataMemChecked() override { return false; }
    void setCodeMemChecked(bool) override {}
    void setDataMemChecked(bool) override {}
    bool fuseChecked(FuseControl) override { return false; }
    void setFuseChecked(FuseControl, bool) override {}
    bool menuChecked(int) override { return false; }
    void checkMenuItem(int, bool) override {}
    void checkMenuRadioItem(int, int, int) override {}
    bool hexViewRunning() override { return false; }
    void refreshHexView() override {}
    void startHexView() override {}
    void quit() override {}
};

}  // namespace burnet::sim
