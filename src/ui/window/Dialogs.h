// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boxes and the file chooser that wait for a person. The window shows
// them through this seam: the program with Qt's widgets, tests with a script.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "platform/UserInterface.h"

class QFileDialog;
class QInputDialog;
class QMessageBox;
class QWidget;

namespace burnet {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // owner is the main window for an owned box, nullptr for one without owner.
    virtual BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                                 QWidget* owner) = 0;
    // Returns the chosen path, or path unchanged when the chooser is cancelled.
    virtual std::string chooseFile(const std::string& path, bool save, QWidget* owner) = 0;
    // A box with a text field that holds initial at first: what was given, or
    // nullopt when it was cancelled. Dialogs without one cancel it.
    virtual std::optional<std::string> askText(const std::string& text, const std::string& title,
                                               const std::string& initial, QWidget* owner) {
        (void)text;
        (void)title;
        (void)initial;
        (void)owner;
        return std::nullopt;
    }
};

// Qt boxes and widget-based file dialogs, modal to their owner's window only.
class QtDialogs final : public Dialogs {
public:
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                         QWidget* owner) override;
    std::string chooseFile(const std::string& path, bool save, QWidget* owner) override;
    std::optional<std::string> askText(const std::string& text, const std::string& title,
                                       const std::string& initial, QWidget* owner) override;

    // A box without owner blocks no window, but the window system keeps it
    // above this one (the main window), so that the window it belongs with
    // cannot be raised over it.
    void keepUnownedAbove(QWidget* window) { above_ = window; }

private:
    QPointer<QWidget> above_;
};

// The dialogs as QtDialogs shows them, set up but not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(const std::string& text, const std::string& title,
                                            BoxStyle style, QWidget* owner);
std::unique_ptr<QFileDialog> makeFileDialog(const std::string& path, bool save, QWidget* owner);
std::unique_ptr<QInputDialog> makeTextDialog(const std::string& text, const std::string& title,
                                             const std::string& initial, QWidget* owner);

// The chooser's texts.
inline constexpr const char* kLoadTitle = "WinBurnet - Load";
inline constexpr const char* kSaveTitle = "WinBurnet - Save";
inline constexpr const char* kHexFilter = "Hexfiles (*.hex)";
inline constexpr const char* kAllFilesFilter = "All files (*.*)";

}  // namespace burnet
