// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedUi.h"
#include "chip/profiles/Pic16F8x.h"

namespace burnet::test {

namespace {

const char* styleName(BoxStyle style) {
    switch (style) {
        case BoxStyle::Error: return "error";
        case BoxStyle::OkCancelQuestion: return "okcancel";
        case BoxStyle::YesNoQuestion: return "yesno";
        case BoxStyle::Information: return "info";
    }
    return "?";
}

const char* answerName(BoxAnswer answer) {
    switch (answer) {
        case BoxAnswer::Ok: return "ok";
        case BoxAnswer::Cancel: return "cancel";
        case BoxAnswer::Yes: return "yes";
        case BoxAnswer::No: return "no";
    }
    return "?";
}

}  // namespace

const char* fuseName(FuseControl control) {
    switch (control) {
        case f8x::LP: return "LP";
        case f8x::XT: return "XT";
        case f8x::HS: return "HS";
        case f8x::RC: return "RC";
        case f8x::PWRTE: return "PWRTE";
        case f8x::WDTE: return "WDTE";
        case f8x::CP: return "CP";
    }
    return "?";
}

void ScriptedUi::showStatus(const char* text) {
    statuses.emplace_back(text);
    calls.push_back(std::string("status ") + text);
}

void ScriptedUi::setProgress(uint16_t range, int32_t position) {
    progress.emplace_back(range, position);
    calls.push_back("progress " + std::to_string(range) + " " + std::to_string(position));
}

void ScriptedUi::showProgressBar(bool visible) {
    progressVisible = visible;
    calls.push_back(visible ? "progressbar show" : "progressbar hide");
}

BoxAnswer ScriptedUi::messageBox(const std::string& text, const std::string& title, BoxStyle style,
                                 bool owned) {
    boxes.push_back({text, title, style, owned});
    BoxAnswer answer = style == BoxStyle::YesNoQuestion ? BoxAnswer::Yes : BoxAnswer::Ok;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    calls.push_back(std::string("box ") + styleName(style) + " " + title + ": " + text + " -> " +
                    answerName(answer));
    return answer;
}

std::optional<std::string> ScriptedUi::askText(const std::string& text, const std::string& title,
                                               const std::string& initial) {
    textBoxes.push_back({text, title, initial});
    std::optional<std::string> given;
    if (!givenTexts.empty()) {
        given = givenTexts.front();
        givenTexts.pop_front();
    }
    calls.push_back("text box " + title + ": " + text + " [" + initial + "] -> " +
                    (given ? "\"" + *given + "\"" : std::string("cancelled")));
    return given;
}

std::string ScriptedUi::chooseFile(const std::string& path, bool save) {
    std::string chosen = path;
    if (!chosenPaths.empty()) {
        chosen = chosenPaths.front();
        chosenPaths.pop_front();
    }
    calls.push_back(std::string(save ? "choose save " : "choose open ") + chosen);
    return chosen;
}

int ScriptedUi::selectedDevice() {
    return device;
}

void ScriptedUi::setSelectedDevice(int index) {
    device = index;
    calls.push_back("device " + std::to_string(index));
}

bool ScriptedUi::codeMemChecked() {
    return codeMem;
}
bool ScriptedUi::dataMemChecked() {
    return dataMem;
}

void ScriptedUi::setCodeMemChecked(bool checked) {
    codeMem = checked;
    calls.push_back(checked ? "codemem check" : "codemem uncheck");
}

void ScriptedUi::setDataMemChecked(bool checked) {
    dataMem = checked;
    calls.push_back(checked ? "datamem check" : "datamem uncheck");
}

bool ScriptedUi::fuseChecked(FuseControl control) {
    return fuses[control];
}

void ScriptedUi::setFuseChecked(FuseControl control, bool checked) {
    fuses[control] = checked;
    calls.push_back(std::string("fuse ") + fuseName(control) + (checked ? " check" : " uncheck"));
}

bool ScriptedUi::menuChecked(int command) {
    return menuMarks[command];
}

void ScriptedUi::checkMenuItem(int command, bool checked) {
    menuMarks[command] = checked;
    calls.push_back("menu " + std::to_string(command) + (checked ? " check" : " uncheck"));
}

void ScriptedUi::checkMenuRadioItem(int first, int last, int chosen) {
    for (int c = first; c <= last; ++c) {
        menuMarks[c] = c == chosen;
    }
    calls.push_back("menu radio " + std::to_string(first) + "-" + std::to_string(last) + " " +
                    std::to_string(chosen));
}

bool ScriptedUi::hexViewRunning() {
    return hexView;
}

void ScriptedUi::refreshHexView() {
    ++hexViewRefreshes;
    calls.push_back("hexview refresh");
}

void ScriptedUi::startHexView() {
    hexView = true;
    calls.push_back("hexview start");
}

void ScriptedUi::quit() {
    quitRequested = true;
    calls.push_back("quit");
}

std::vector<std::string> ScriptedUi::boxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes) {
        texts.push_back(box.text);
    }
    return texts;
}

std::vector<std::string> ScriptedUi::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& call : calls) {
        if (call.rfind(prefix, 0) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

}  // namespace burnet::test
