#pragma once
// A user interface on standard output for the demonstration: status texts as
// lines, message boxes as lines answered with OK, fixed selections.

#include <cstdio>

#include "ui/UserInterface.h"

namespace burnet {

class DemoUi final : public UserInterface {
public:
    void showStatus(const char* text) override { std::printf("status: %s\n", text); }
    void setProgress(uint16_t, int32_t) override {}
    void showProgressBar(bool) override {}
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle,
                         bool) override {
        std::printf("%s: %s\n", title.c_str(), text.c_str());
        ++boxes;
        return BoxAnswer::Ok;
    }
    std::string chooseFile(const std::string& path, bool) override { return path; }
    int selectedDevice() override { return 1; }
    void setSelectedDevice(int) override {}
    bool codeMemChecked() override { return true; }
    bool dataMemChecked() override { return true; }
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

    int boxes = 0;
};

}  // namespace burnet
