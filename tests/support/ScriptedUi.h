// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user interface for tests: it records every call in order, as one line of
// text each, and answers message boxes and file choosers from a script.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/UserInterface.h"

namespace burnet::test {

struct ShownBox {
    std::string text;
    std::string title;
    BoxStyle style;
    bool owned;
};

class ScriptedUi : public UserInterface {
public:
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

    // The script. A box with no scripted answer gets OK for OK-style boxes and
    // the first button otherwise; a chooser with no scripted path is cancelled.
    std::deque<BoxAnswer> answers;
    std::deque<std::string> chosenPaths;
    // What the text boxes are given, in order; nullopt or none left: cancelled.
    std::deque<std::optional<std::string>> givenTexts;

    // The window's state as the core sees it.
    int device = 1;
    bool codeMem = true;
    bool dataMem = true;
    bool hexView = false;
    std::map<FuseControl, bool> fuses;
    std::map<int, bool> menuMarks;
    bool progressVisible = false;
    bool quitRequested = false;

    // What happened, in order.
    std::vector<std::string> calls;
    std::vector<std::string> statuses;
    std::vector<std::pair<uint16_t, int32_t>> progress;
    std::vector<ShownBox> boxes;
    struct TextBox {
        std::string text, title, initial;
    };
    std::vector<TextBox> textBoxes;
    int hexViewRefreshes = 0;

    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    // The texts of the boxes shown, in order.
    std::vector<std::string> boxTexts() const;
    // The calls whose line starts with prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
};

const char* fuseName(FuseControl control);

}  // namespace burnet::test
