// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/MainMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "ui/Commands.h"

namespace burnet {

namespace {

// A popup opened from another popup. Alt pressed in it would close it alone
// and leave the letter that follows to the popup beneath, whose item with
// that accelerator would run ("Save &Options" for Alt+O with "Port" open):
// here Alt leaves the submenu open, so the letter is the submenu's.
class SubMenu final : public QMenu {
public:
    SubMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Alt) {
            event->accept();
            return;
        }
        QMenu::keyPressEvent(event);
    }
};

}  // namespace

const MenuRow kMainMenu[] = {
    {MenuRowKind::Popup, "&Buffer", 0, false},
    {MenuRowKind::Item, "&Load", kCmdLoad, false},
    {MenuRowKind::Item, "&Save", kCmdSave, true},
    {MenuRowKind::Item, "Sa&ve as...", kCmdSaveAs, true},
    {MenuRowKind::Separator, nullptr, 0, false},
    {MenuRowKind::Item, "&Quit", kCmdQuit, false},
    {MenuRowKind::Popup, "&PIC", 0, false},
    {MenuRowKind::Item, "&Read", kCmdRead, false},
    {MenuRowKind::Item, "&Write", kCmdWrite, false},
    {MenuRowKind::Item, "&Verify", kCmdVerify, true},
    {MenuRowKind::Separator, nullptr, 0, false},
    {MenuRowKind::Item, "&Erase", kCmdErase, false},
    {MenuRowKind::Popup, "&Options", 0, false},
    {MenuRowKind::Item, "&Auto chip erase", kCmdAutoChipErase, false},
    {MenuRowKind::Item, "&Confirm writing", kCmdConfirmWriting, false},
    {MenuRowKind::SubPopup, "Port", 0, false},
    {MenuRowKind::RadioItem, "LPT 1 ($378)", kCmdPortLpt1, false},
    {MenuRowKind::RadioItem, "LPT 2 ($278)", kCmdPortLpt2, false},
    {MenuRowKind::RadioItem, "LPT 3 ($3bc)", kCmdPortLpt3, false},
    {MenuRowKind::RadioItem, "COM (serial programmer)", kCmdPortCom1, false},
    {MenuRowKind::EndSubPopup, nullptr, 0, false},
    {MenuRowKind::Separator, nullptr, 0, false},
    {MenuRowKind::Item, "Save &Options", kCmdSaveOptions, false},
    {MenuRowKind::Item, "Enable Save and Verify", kCmdSaveAndVerify, false},
    {MenuRowKind::Popup, "&?", 0, false},
    {MenuRowKind::Item, "&Help", kCmdHelp, true},
    {MenuRowKind::Item, "&Info", kCmdInfo, false},
};
const int kMainMenuRows = static_cast<int>(sizeof kMainMenu / sizeof kMainMenu[0]);

QMenuBar* buildMainMenu(QWidget* parent, std::map<int, QAction*>& actions) {
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(kMainMenuName);
    QMenu* popup = nullptr;
    QMenu* current = nullptr;
    QActionGroup* radios = nullptr;  // the radio items of the current popup
    for (int i = 0; i < kMainMenuRows; ++i) {
        const MenuRow& row = kMainMenu[i];
        switch (row.kind) {
            case MenuRowKind::Popup:
                popup = bar->addMenu(row.text);
                current = popup;
                radios = nullptr;
                break;
            case MenuRowKind::SubPopup: {
                auto* sub = new SubMenu(row.text, popup);
                popup->addMenu(sub);
                current = sub;
                radios = nullptr;
                break;
            }
            case MenuRowKind::EndSubPopup:
                current = popup;
                radios = nullptr;
                break;
            case MenuRowKind::Separator: current->addSeparator(); break;
            case MenuRowKind::Item:
            case MenuRowKind::RadioItem: {
                QAction* action = current->addAction(row.text);
                action->setData(row.command);
                action->setEnabled(!row.grayed);
                if (row.kind == MenuRowKind::RadioItem) {
                    // In an exclusive group the style draws the mark as a
                    // bullet; which item carries it is still the commands'
                    // choice alone.
                    if (radios == nullptr) {
                        radios = new QActionGroup(current);
                        radios->setExclusionPolicy(
                            QActionGroup::ExclusionPolicy::ExclusiveOptional);
                    }
                    radios->addAction(action);
                }
                actions[row.command] = action;
                break;
            }
        }
    }
    return bar;
}

}  // namespace burnet
