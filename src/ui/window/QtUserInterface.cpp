// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/QtUserInterface.h"

#include "ui/window/MainWindow.h"

namespace burnet {

QtUserInterface::QtUserInterface() : mailbox_(new GuiMailbox) {}

QtUserInterface::~QtUserInterface() {
    delete mailbox_;
}

void QtUserInterface::attach(MainWindow* window) {
    mailbox_->call([&] { window_ = window; });
}

void QtUserInterface::detach() {
    mailbox_->call([&] { window_ = nullptr; });
}

template <class F, class R>
R QtUserInterface::onWindow(F f, R fallback) {
    return mailbox_->call([&]() -> R { return window_ ? f(*window_) : fallback; });
}

template <class F>
void QtUserInterface::onWindow(F f) {
    mailbox_->call([&] {
        if (window_) {
            f(*window_);
        }
    });
}

void QtUserInterface::showStatus(const char* text) {
    onWindow([&](MainWindow& w) { w.showStatusText(text); });
}

void QtUserInterface::setProgress(uint16_t range, int32_t position) {
    onWindow([&](MainWindow& w) { w.setProgress(range, position); });
}

void QtUserInterface::showProgressBar(bool visible) {
    onWindow([&](MainWindow& w) { w.showProgressBar(visible); });
}

BoxAnswer QtUserInterface::messageBox(const std::string& text, const std::string& title,
                                      BoxStyle style, bool owned) {
    return onWindow([&](MainWindow& w) { return w.messageBox(text, title, style, owned); },
                    BoxAnswer::Cancel);
}

std::optional<std::string> QtUserInterface::askText(const std::string& text,
                                                    const std::string& title,
                                                    const std::string& initial) {
    return onWindow([&](MainWindow& w) { return w.askText(text, title, initial); },
                    std::optional<std::string>());
}

std::string QtUserInterface::chooseFile(const std::string& path, bool save) {
    return onWindow([&](MainWindow& w) { return w.chooseFile(path, save); }, path);
}

int QtUserInterface::selectedDevice() {
    return onWindow([](MainWindow& w) { return w.selectedDevice(); }, 0);
}

void QtUserInterface::setSelectedDevice(int index) {
    onWindow([&](MainWindow& w) { w.setSelectedDevice(index); });
}

bool QtUserInterface::codeMemChecked() {
    return onWindow([](MainWindow& w) { return w.codeMemChecked(); }, false);
}

bool QtUserInterface::dataMemChecked() {
    return onWindow([](MainWindow& w) { return w.dataMemChecked(); }, false);
}

void QtUserInterface::setCodeMemChecked(bool checked) {
    onWindow([&](MainWindow& w) { w.setCodeMemChecked(checked); });
}

void QtUserInterface::setDataMemChecked(bool checked) {
    onWindow([&](MainWindow& w) { w.setDataMemChecked(checked); });
}

bool QtUserInterface::fuseChecked(FuseControl control) {
    return onWindow([&](MainWindow& w) { return w.fuseChecked(control); }, false);
}

void QtUserInterface::setFuseChecked(FuseControl control, bool checked) {
    onWindow([&](MainWindow& w) { w.setFuseChecked(control, checked); });
}

bool QtUserInterface::menuChecked(int command) {
    return onWindow([&](MainWindow& w) { return w.menuChecked(command); }, false);
}

void QtUserInterface::checkMenuItem(int command, bool checked) {
    onWindow([&](MainWindow& w) { w.checkMenuItem(command, checked); });
}

void QtUserInterface::checkMenuRadioItem(int first, int last, int chosen) {
    onWindow([&](MainWindow& w) { w.checkMenuRadioItem(first, last, chosen); });
}

bool QtUserInterface::hexViewRunning() {
    return onWindow([](MainWindow& w) { return w.hexViewRunning(); }, false);
}

void QtUserInterface::refreshHexView() {
    onWindow([](MainWindow& w) { w.refreshHexView(); });
}

void QtUserInterface::startHexView() {
    onWindow([](MainWindow& w) { w.startHexView(); });
}

void QtUserInterface::quit() {
    onWindow([](MainWindow& w) { w.quit(); });
}

}  // namespace burnet
