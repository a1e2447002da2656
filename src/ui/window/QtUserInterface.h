// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The UserInterface port on the Qt main window. The chip worker calls it from
// its own thread: every call is carried out by the window thread, and the
// caller waits for it (boxes and choosers until the person has answered).

#include <QPointer>

#include "platform/UserInterface.h"
#include "ui/window/GuiMailbox.h"

namespace burnet {

class MainWindow;

class QtUserInterface final : public UserInterface {
public:
    // Made on the window thread, before the window and the State it serves.
    QtUserInterface();
    ~QtUserInterface() override;

    void attach(MainWindow* window);
    void detach();
    GuiMailbox& mailbox() { return *mailbox_; }

    void showStatus(const char* text) override;
    void setProgress(uint16_t range, int32_t position) override;
    void showProgressBar(bool visible) override;
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                         bool owned) override;
    std::optional<std::string> askText(const std::string& text, const std::string& title,
                                       const std::string& initial) override;
    std::string chooseFile(const std::string& path, bool save) override;
    int selectedDevice() override;
    void setSelectedDevice(int index) override;
    bool codeMemChecked() override;
    bool dataMemChecked() override;
    void setCodeMemChecked(bool checked) override;
    void setDataMemChecked(bool checked) override;
    bool fuseChecked(FuseControl control) override;
    void setFuseChecked(FuseControl control, bool checked) override;
    bool menuChecked(int command) override;
    void checkMenuItem(int command, bool checked) override;
    void checkMenuRadioItem(int first, int last, int chosen) override;
    bool hexViewRunning() override;
    void refreshHexView() override;
    void startHexView() override;
    void quit() override;

private:
    // Runs f(window) on the window thread; without a window, gives fallback.
    template <class F, class R>
    R onWindow(F f, R fallback);
    template <class F>
    void onWindow(F f);

    GuiMailbox* mailbox_;
    QPointer<MainWindow> window_;  // read and written on the window thread only
};

}  // namespace burnet
