// The boxes and the file chooser as the program shows them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <fstream>

#include "support/TempDir.h"
#include "ui/window/Dialogs.h"

namespace burnet::test {
namespace {

// Runs f on the next modal dialog once it is shown.
void whenModalShown(std::function<void(QWidget*)> f) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            f(modal);
        }
    });
    timer->start();
}

TEST(DialogsTest, ChooserIsSetUpForHexFiles) {
    const struct {
        bool save;
        const char* title;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
    } rows[] = {
        {false, "WinBurnet - Load", QFileDialog::AcceptOpen, QFileDialog::ExistingFile},
        {true, "WinBurnet - Save", QFileDialog::AcceptSave, QFileDialog::AnyFile},
    };
    for (const auto& r : rows) {
        auto dialog = makeFileDialog("*.hex", r.save, nullptr);
        EXPECT_EQ(dialog->windowTitle(), r.title);
        EXPECT_EQ(dialog->acceptMode(), r.accept);
        EXPECT_EQ(dialog->fileMode(), r.mode);
        EXPECT_EQ(dialog->nameFilters(), QStringList({"Hexfiles (*.hex)", "All files (*.*)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "Hexfiles (*.hex)");
        EXPECT_EQ(dialog->defaultSuffix(), "hex");
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_FALSE(dialog->filter() & QDir::CaseSensitive);
    }
}

TEST(DialogsTest, NameWithoutExtensionGetsHex) {
    TempDir dir;
    auto dialog = makeFileDialog("*.hex", true, nullptr);
    dialog->setDirectory(QString::fromStdString(dir.path()));
    dialog->show();
    dialog->selectFile("image");
    static_cast<QDialog*>(dialog.get())->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(dialog->selectedFiles().first().toStdString(), dir.file("image.hex"));
}

TEST(DialogsTest, CancelledChooserGivesThePathBack) {
    QtDialogs dialogs;
    whenModalShown([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialogs.chooseFile("*.hex", false, nullptr), "*.hex");
}

TEST(DialogsTest, ChosenFileComesBack) {
    TempDir dir;
    const std::string path = dir.file("chip.HEX");
    std::ofstream(path) << ":00000001FF\n";
    QtDialogs dialogs;
    whenModalShown([&](QWidget* modal) {
        auto* chooser = static_cast<QFileDialog*>(modal);
        chooser->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(chooser)->accept();
    });
    EXPECT_EQ(dialogs.chooseFile("*.hex", false, nullptr), path);
}

TEST(DialogsTest, BoxesHaveTheButtonsOfTheirStyle) {
    const struct {
        BoxStyle style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } rows[] = {
        {BoxStyle::Error, QMessageBox::Critical, QMessageBox::Ok},
        {BoxStyle::OkCancelQuestion, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel},
        {BoxStyle::YesNoQuestion, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {BoxStyle::Information, QMessageBox::Information, QMessageBox::Ok},
    };
    QWidget owner;
    for (const auto& r : rows) {
        auto box = makeMessageBox("Fatal error:\n\nline one", "Burnet Error", r.style, &owner);
        EXPECT_EQ(box->icon(), r.icon);
        EXPECT_EQ(box->standardButtons(), r.buttons);
        EXPECT_EQ(box->text(), "Fatal error:\n\nline one");
        EXPECT_EQ(box->windowTitle(), "Burnet Error");
        EXPECT_EQ(box->parentWidget(), &owner);
    }
    EXPECT_EQ(makeMessageBox("x", "Burnet Error", BoxStyle::Error, nullptr)->parentWidget(),
              nullptr);
}

TEST(DialogsTest, BoxReturnsTheButtonPressed) {
    const struct {
        BoxStyle style;
        QMessageBox::StandardButton press;
        BoxAnswer answer;
    } rows[] = {
        {BoxStyle::OkCancelQuestion, QMessageBox::Ok, BoxAnswer::Ok},
        {BoxStyle::OkCancelQuestion, QMessageBox::Cancel, BoxAnswer::Cancel},
        {BoxStyle::YesNoQuestion, QMessageBox::No, BoxAnswer::No},
        {BoxStyle::Error, QMessageBox::Ok, BoxAnswer::Ok},
    };
    QtDialogs dialogs;
    for (const auto& r : rows) {
        whenModalShown(
            [&](QWidget* modal) { static_cast<QMessageBox*>(modal)->button(r.press)->click(); });
        EXPECT_EQ(dialogs.messageBox("Are you sure ?", "Burnet Request", r.style, nullptr),
                  r.answer);
    }
}

}  // namespace
}  // namespace burnet::test
