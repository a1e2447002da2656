// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/Dialogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QInputDialog>
#include <QMessageBox>
#include <QWindow>

#include "hwtest/PackageWiring.h"

namespace burnet {

namespace {

// Shows the dialog and waits in a loop of its own until it is answered. Its
// modality is its owner's: an owned dialog blocks the owner's window alone
// and one without owner blocks no window, so the hex view beside the main
// window stays live either way. (exec() would block every window of the
// program.)
int answerOf(QDialog& dialog) {
    dialog.setWindowModality(dialog.parentWidget() != nullptr ? Qt::WindowModal : Qt::NonModal);
    QEventLoop loop;
    int answer = QDialog::Rejected;
    QObject::connect(&dialog, &QDialog::finished, &loop, [&](int result) {
        answer = result;
        loop.quit();
    });
    dialog.show();
    loop.exec(QEventLoop::DialogExec);
    return answer;
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const std::string& text, const std::string& title,
                                            BoxStyle style, QWidget* owner) {
    auto box = std::make_unique<QMessageBox>(owner);
    box->setWindowTitle(QString::fromStdString(title));
    box->setText(QString::fromStdString(text));
    box->setTextFormat(Qt::PlainText);
    if (text.find(kChipOutlineMark) != std::string::npos) {
        box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // the picture's columns
    }
    switch (style) {
        case BoxStyle::Error:
            box->setIcon(QMessageBox::Critical);
            box->setStandardButtons(QMessageBox::Ok);
            break;
        case BoxStyle::OkCancelQuestion:
            box->setIcon(QMessageBox::Question);
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box->setDefaultButton(QMessageBox::Ok);
            break;
        case BoxStyle::YesNoQuestion:
            box->setIcon(QMessageBox::Question);
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box->setDefaultButton(QMessageBox::Yes);
            break;
        case BoxStyle::Information:
            box->setIcon(QMessageBox::Information);
            box->setStandardButtons(QMessageBox::Ok);
            break;
    }
    return box;
}

BoxAnswer QtDialogs::messageBox(const std::string& text, const std::string& title, BoxStyle style,
                                QWidget* owner) {
    auto box = makeMessageBox(text, title, style, owner);
    if (owner == nullptr && above_ && above_->windowHandle() != nullptr) {
        box->winId();  // makes the box's window, to give it its place
        box->windowHandle()->setTransientParent(above_->windowHandle());
    }
    switch (answerOf(*box)) {
        case QMessageBox::Ok: return BoxAnswer::Ok;
        case QMessageBox::Yes: return BoxAnswer::Yes;
        case QMessageBox::No: return BoxAnswer::No;
        default: break;
    }
    // Closed with Esc or the close box: the box's way out.
    return style == BoxStyle::YesNoQuestion      ? BoxAnswer::No
           : style == BoxStyle::OkCancelQuestion ? BoxAnswer::Cancel
                                                 : BoxAnswer::Ok;
}

std::unique_ptr<QFileDialog> makeFileDialog(const std::string& path, bool save, QWidget* owner) {
    auto dialog = std::make_unique<QFileDialog>(owner, save ? kSaveTitle : kLoadTitle);
    // Widget-based everywhere, so the chooser looks and acts the same on
    // every desktop and can be driven where no person sits.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters({kHexFilter, kAllFilesFilter});
    dialog->selectNameFilter(kHexFilter);
    // "*.*" matches only names with a dot; all files means every file, a raw
    // image called "prog" as well. The chooser has set the pattern of its
    // label by the time it says the filter was chosen.
    QFileDialog* chooser = dialog.get();
    QObject::connect(chooser, &QFileDialog::filterSelected, chooser, [chooser](const QString& f) {
        if (f == kAllFilesFilter) {
            if (auto* model = chooser->findChild<QFileSystemModel*>()) {
                model->setNameFilters({"*"});
            }
        }
    });
    // ".hex" matches in any case, as on the file systems the names come from.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setDefaultSuffix("hex");
    dialog->selectFile(QString::fromStdString(path));
    return dialog;
}

std::unique_ptr<QInputDialog> makeTextDialog(const std::string& text, const std::string& title,
                                             const std::string& initial, QWidget* owner) {
    auto dialog = std::make_unique<QInputDialog>(owner);
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setLabelText(QString::fromStdString(text));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextValue(QString::fromStdString(initial));
    return dialog;
}

std::optional<std::string> QtDialogs::askText(const std::string& text, const std::string& title,
                                              const std::string& initial, QWidget* owner) {
    auto dialog = makeTextDialog(text, title, initial, owner);
    if (answerOf(*dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog->textValue().toStdString();
}

std::string QtDialogs::chooseFile(const std::string& path, bool save, QWidget* owner) {
    auto dialog = makeFileDialog(path, save, owner);
    if (answerOf(*dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return path;
    }
    return dialog->selectedFiles().first().toLocal8Bit().toStdString();
}

}  // namespace burnet
