#include "ui/window/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/Commands.h"

namespace burnet {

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
    {MenuRowKind::Item, "LPT 1 ($378)", kCmdPortLpt1, false},
    {MenuRowKind::Item, "LPT 2 ($278)", kCmdPortLpt2, false},
    {MenuRowKind::Item, "LPT 3 ($3bc)", kCmdPortLpt3, false},
    {MenuRowKind::Item, "COM (serial programmer)", kCmdPortCom1, false},
    {MenuRowKind::EndSubPopup, nullptr, 0, false},
    {MenuRowKind::Separator, nullptr, 0, false},
    {MenuRowKind::Item, "Save &Options", kCmdSaveOptions, false},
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
    for (int i = 0; i < kMainMenuRows; ++i) {
        const MenuRow& row = kMainMenu[i];
        switch (row.kind) {
            case MenuRowKind::Popup:
                popup = bar->addMenu(row.text);
                current = popup;
                break;
            case MenuRowKind::SubPopup: current = popup->addMenu(row.text); break;
            case MenuRowKind::EndSubPopup: current = popup; break;
            case MenuRowKind::Separator: current->addSeparator(); break;
            case MenuRowKind::Item: {
                QAction* action = current->addAction(row.text);
                action->setData(row.command);
                action->setEnabled(!row.grayed);
                actions[row.command] = action;
                break;
            }
        }
    }
    return bar;
}

}  // namespace burnet
