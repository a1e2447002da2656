// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes and the file chooser as the program shows them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>

#include "gui/GuiFixture.h"
#include "hexview/HexView.h"
#include "hwtest/PackageWiring.h"
#include "support/TempDir.h"
#include "ui/window/Dialogs.h"

namespace burnet::test {
namespace {

// The dialog on the screen, modal or not.
QDialog* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Runs f on the next dialog once it is shown.
void whenDialogShown(std::function<void(QWidget*)> f) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QDialog* dialog = shownDialog()) {
            timer->stop();
            timer->deleteLater();
            f(dialog);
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

// The wiring box's picture keeps its columns: its box has a fixed-width
// font; any other box keeps the usual one.
TEST(DialogsTest, APictureOfAChipIsShownInAFixedWidthFont) {
    auto picture = makeMessageBox(packageWiringText("PIC 12F675", 8), "Burnet Setup",
                                  BoxStyle::Information, nullptr);
    EXPECT_TRUE(QFontInfo(picture->font()).fixedPitch());
    EXPECT_EQ(picture->textFormat(), Qt::PlainText);
    auto plain = makeMessageBox("Step A-1:\n\nIs MCLR now Vcc ?", "Burnet Setup",
                                BoxStyle::YesNoQuestion, nullptr);
    EXPECT_EQ(plain->font(), QMessageBox().font());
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

// Whether the chooser comes to list just these names in its directory (it
// lists a directory in the background); the names it lists go to listed.
bool comesToList(QFileDialog& dialog, const QStringList& expected, QStringList& listed) {
    auto* list = dialog.findChild<QListView*>("listView");
    if (list == nullptr) {
        return false;
    }
    auto names = [list] {
        QStringList shown;
        QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            shown << model->index(row, 0, list->rootIndex()).data().toString();
        }
        shown.sort();
        return shown;
    };
    [[maybe_unused]] const bool came = QTest::qWaitFor([&] { return names() == expected; });
    listed = names();
    return listed == expected;
}

TEST(DialogsTest, AllFilesListsEveryFileAndHexfilesTheHexFiles) {
    TempDir dir;
    for (const char* name : {"prog", "blink.hex", "OTHER.HEX", "image.bin"}) {
        std::ofstream(dir.file(name)) << "x";
    }
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "load");
        auto dialog = makeFileDialog(dir.file("*.hex"), save, nullptr);
        dialog->setDirectory(QString::fromStdString(dir.path()));
        dialog->show();
        const QStringList hexFiles{"OTHER.HEX", "blink.hex"};
        const QStringList allFiles{"OTHER.HEX", "blink.hex", "image.bin", "prog"};
        QStringList listed;
        EXPECT_TRUE(comesToList(*dialog, hexFiles, listed)) << listed.join(" ").toStdString();
        // The person picks the second filter in the chooser's list of types.
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        QTest::keyClick(types, Qt::Key_Down);
        ASSERT_EQ(dialog->selectedNameFilter(), "All files (*.*)");
        EXPECT_TRUE(comesToList(*dialog, allFiles, listed)) << listed.join(" ").toStdString();
        // And back.
        QTest::keyClick(types, Qt::Key_Up);
        ASSERT_EQ(dialog->selectedNameFilter(), "Hexfiles (*.hex)");
        EXPECT_TRUE(comesToList(*dialog, hexFiles, listed)) << listed.join(" ").toStdString();
        dialog->reject();
    }
}

TEST(DialogsTest, CancelledChooserGivesThePathBack) {
    QtDialogs dialogs;
    whenDialogShown([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialogs.chooseFile("*.hex", false, nullptr), "*.hex");
}

TEST(DialogsTest, ChosenFileComesBack) {
    TempDir dir;
    const std::string path = dir.file("chip.HEX");
    std::ofstream(path) << ":00000001FF\n";
    QtDialogs dialogs;
    whenDialogShown([&](QWidget* modal) {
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
        whenDialogShown(
            [&](QWidget* modal) { static_cast<QMessageBox*>(modal)->button(r.press)->click(); });
        EXPECT_EQ(dialogs.messageBox("Are you sure ?", "Burnet Request", r.style, nullptr),
                  r.answer);
    }
}

// The text box: its title, text and first value as given; OK gives what
// the field holds, Cancel nothing.
TEST(DialogsTest, TheTextBoxGivesWhatItsFieldHolds) {
    auto dialog =
        makeTextDialog("Enter the chip's OSCCAL value", "Burnet Request", "0x3480", nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Burnet Request");
    EXPECT_EQ(dialog->labelText(), "Enter the chip's OSCCAL value");
    EXPECT_EQ(dialog->textValue(), "0x3480");
    QtDialogs dialogs;
    whenDialogShown([](QWidget* modal) {
        auto* box = static_cast<QInputDialog*>(modal);
        box->setTextValue("0x34A0");
        box->accept();
    });
    EXPECT_EQ(dialogs.askText("OSCCAL?", "Burnet Request", "0x3480", nullptr),
              std::optional<std::string>("0x34A0"));
    whenDialogShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.askText("OSCCAL?", "Burnet Request", "0x3480", nullptr), std::nullopt);
}

// A box answers Enter with its first button and Escape with its way out.
TEST(DialogsTest, BoxesTakeEnterAndEscape) {
    const struct {
        BoxStyle style;
        Qt::Key key;
        BoxAnswer answer;
    } rows[] = {
        {BoxStyle::OkCancelQuestion, Qt::Key_Return, BoxAnswer::Ok},
        {BoxStyle::OkCancelQuestion, Qt::Key_Enter, BoxAnswer::Ok},
        {BoxStyle::OkCancelQuestion, Qt::Key_Escape, BoxAnswer::Cancel},
        {BoxStyle::YesNoQuestion, Qt::Key_Return, BoxAnswer::Yes},
        {BoxStyle::YesNoQuestion, Qt::Key_Escape, BoxAnswer::No},
        {BoxStyle::Error, Qt::Key_Return, BoxAnswer::Ok},
        {BoxStyle::Information, Qt::Key_Escape, BoxAnswer::Ok},
    };
    QtDialogs dialogs;
    for (const auto& r : rows) {
        SCOPED_TRACE(QKeySequence(r.key).toString().toStdString());
        whenDialogShown([&](QWidget* modal) { QTest::keyClick(modal, r.key); });
        EXPECT_EQ(dialogs.messageBox("Are you sure ?", "Burnet Request", r.style, nullptr),
                  r.answer);
    }
}

// The main window with the program's own boxes and choosers, its hex view open.
class LiveDialogsTest : public GuiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings.ok());
        window = std::make_unique<MainWindow>(state, ui, qtDialogs, settings.path());
        qtDialogs.keepUnownedAbove(window.get());
        window->show();
        window->start();
        click(Control::HexViewButton);
        ASSERT_NE(window->hexView(), nullptr);
    }

    // A click as the window system brings it, which a modal dialog blocks.
    static void clickOnScreen(QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
    }

    QtDialogs qtDialogs;
};

TEST_F(LiveDialogsTest, TheHexViewStaysLiveWhileABoxOrChooserIsOpen) {
    struct Case {
        const char* what;
        bool owned;  // by the main window, which it then blocks
        void (*show)(QtDialogs&, MainWindow&);
    };
    const Case cases[] = {
        {"Burnet Info", true, [](QtDialogs&, MainWindow& w) { w.menuAction(kCmdInfo)->trigger(); }},
        {"a box without owner", false,
         [](QtDialogs& d, MainWindow&) {
             d.messageBox("Fatal error:\n\nTimeout at com port !!!\n\n", "Burnet Error",
                          BoxStyle::Error, nullptr);
         }},
        {"WinBurnet - Load", true,
         [](QtDialogs& d, MainWindow& w) { d.chooseFile("*.hex", false, &w); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexView* view = window->hexView();
        QScrollBar* bar = view->scrollBar();
        bar->setSliderPosition(0);
        ASSERT_EQ(view->position().viewOffset, 0u);
        QAbstractButton* codeMem = window->control(Control::CodeMemBox);
        const bool codeMemBefore = codeMem->isChecked();
        bool shown = false;
        uint32_t afterKey = 0;
        uint32_t afterBarClick = 0;
        bool codeMemAfter = codeMemBefore;
        QWindow* stackedAbove = nullptr;
        whenDialogShown([&](QWidget* dialog) {
            shown = true;
            stackedAbove = dialog->windowHandle()->transientParent();
            QTest::keyClick(view->windowHandle(), '+');
            afterKey = view->position().viewOffset;
            clickOnScreen(bar, QPoint(bar->width() / 2, bar->height() * 3 / 4));
            afterBarClick = view->position().viewOffset;
            clickOnScreen(codeMem, QPoint(codeMem->width() / 2, codeMem->height() / 2));
            codeMemAfter = codeMem->isChecked();
            static_cast<QDialog*>(dialog)->reject();
        });
        c.show(qtDialogs, *window);
        ASSERT_TRUE(shown);
        EXPECT_EQ(afterKey, 0x10u);
        EXPECT_GT(afterBarClick, afterKey);
        EXPECT_EQ(codeMemAfter, c.owned ? codeMemBefore : !codeMemBefore);
        // Owned or not, the window system keeps it above the main window.
        EXPECT_EQ(stackedAbove, window->windowHandle());
        codeMem->setChecked(codeMemBefore);
    }
}

}  // namespace
}  // namespace burnet::test
