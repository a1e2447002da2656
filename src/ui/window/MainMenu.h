// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main menu "KESTRL_HAUPTMENU": its popups, items, separators and grayed
// items as one table, and the menu bar built from it.

#include <map>

class QAction;
class QMenuBar;
class QWidget;

namespace burnet {

// A RadioItem is marked with a bullet, one of its popup's radio items at a
// time; an Item with a check mark.
enum class MenuRowKind { Popup, SubPopup, EndSubPopup, Item, RadioItem, Separator };

struct MenuRow {
    MenuRowKind kind;
    const char* text;
    int command;  // 0 for popups and separators
    bool grayed;
};

inline constexpr const char* kMainMenuName = "KESTRL_HAUPTMENU";

extern const MenuRow kMainMenu[];
extern const int kMainMenuRows;

// Builds the menu bar; the actions by command id go into actions.
QMenuBar* buildMainMenu(QWidget* parent, std::map<int, QAction*>& actions);

}  // namespace burnet
