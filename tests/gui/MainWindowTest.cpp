// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start-up, layout, menu and commands, driven through its
// real widgets.

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <fstream>

#include "chip/ConfigWordRules.h"
#include "chip/profiles/Pic16F8x.h"
#include "gui/GuiFixture.h"

namespace burnet::test {
namespace {

using MainWindowTest = GuiTest;

TEST_F(MainWindowTest, StartsWithoutOptionsFileOnTheDefaults) {
    EXPECT_EQ(window->windowTitle(), "(Win-) Burnet 84");
    EXPECT_EQ(window->statusText(), "Welcome to (Win-) Burnet 84");

    EXPECT_TRUE(window->menuAction(kCmdAutoChipErase)->isChecked());
    EXPECT_TRUE(window->menuAction(kCmdConfirmWriting)->isChecked());
    EXPECT_FALSE(window->menuAction(kCmdPortLpt1)->isChecked());
    EXPECT_TRUE(window->menuAction(kCmdPortLpt2)->isChecked());
    EXPECT_FALSE(window->menuAction(kCmdPortLpt3)->isChecked());
    EXPECT_EQ(state.portAddress, 0x278u);

    EXPECT_TRUE(window->control(Control::CodeMemBox)->isChecked());
    EXPECT_TRUE(window->control(Control::DataMemBox)->isChecked());
    EXPECT_EQ(window->deviceList()->currentIndex(), 0);
    EXPECT_EQ(window->deviceList()->currentText(), "PIC 16C84");

    // The port at 0x278 got 0x80 before anything else.
    ASSERT_FALSE(openedBases.empty());
    EXPECT_EQ(openedBases.front(), 0x278u);
    ASSERT_FALSE(watched.writes.empty());
    EXPECT_EQ(watched.writes.front(), 0x80);

    // The all-zero image on the 16C84.
    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FE0);
    const struct {
        FuseControl fuse;
        bool checked;
    } fuses[] = {
        {f8x::LP, true},     {f8x::XT, false},   {f8x::HS, false}, {f8x::RC, false},
        {f8x::PWRTE, false}, {f8x::WDTE, false}, {f8x::CP, true},
    };
    for (const auto& f : fuses) {
        EXPECT_EQ(window->fuseButton(f.fuse)->isChecked(), f.checked) << fuseName(f.fuse);
    }

    // Before any chip work the progress bar is hidden at 10 of 0..100.
    EXPECT_FALSE(window->progressBar()->isVisible());
    EXPECT_EQ(window->progressBar()->minimum(), 0);
    EXPECT_EQ(window->progressBar()->maximum(), 100);
    EXPECT_EQ(window->progressBar()->value(), 10);
}

TEST_F(MainWindowTest, OptionsFileSetsMarksPortBoxesAndDevice) {
    window.reset();
    // No auto erase, reserved, confirm, port index 5 (serial 3), no code,
    // data, device 127 (out of range: the first device).
    std::ofstream(settings.file("brn.ini"), std::ios::binary)
        .write("\x00\x01\x01\x05\x00\x01\x7F", 7);
    openedBases.clear();
    SetUp();

    EXPECT_FALSE(window->menuAction(kCmdAutoChipErase)->isChecked());
    EXPECT_TRUE(window->menuAction(kCmdConfirmWriting)->isChecked());
    for (int command : {kCmdPortLpt1, kCmdPortLpt2, kCmdPortLpt3}) {
        EXPECT_FALSE(window->menuAction(command)->isChecked()) << command;
    }
    EXPECT_EQ(state.portAddress, 3u);
    EXPECT_TRUE(openedBases.empty());  // a serial port gets no start-up byte
    EXPECT_FALSE(window->control(Control::CodeMemBox)->isChecked());
    EXPECT_TRUE(window->control(Control::DataMemBox)->isChecked());
    EXPECT_EQ(window->deviceList()->currentIndex(), 0);
}

TEST_F(MainWindowTest, ControlsSitWhereTheWindowWasLaidOut) {
    EXPECT_EQ(window->client()->size(), QSize(394, 226));
    // Fixed size, no maximise box.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->statusBarWidget()->isSizeGripEnabled());

    const struct {
        Control control;
        const char* label;
        QRect rect;
    } controls[] = {
        {Control::ReadButton, "Read", {10, 120, 100, 25}},
        {Control::WriteButton, "Write", {130, 120, 100, 25}},
        {Control::VerifyButton, "Verify", {250, 120, 100, 25}},
        {Control::LoadButton, "Load", {10, 90, 100, 25}},
        {Control::SaveButton, "Save", {130, 90, 100, 25}},
        {Control::HexViewButton, "Hex-View", {250, 90, 100, 25}},
        {Control::CodeMemBox, "", {10, 162, 12, 12}},
        {Control::DataMemBox, "", {130, 162, 12, 12}},
        {Control::LP, "", {10, 60, 14, 14}},
        {Control::XT, "", {50, 60, 14, 14}},
        {Control::HS, "", {90, 60, 14, 14}},
        {Control::RC, "", {130, 60, 14, 14}},
        {Control::PWRTE, "", {180, 60, 12, 12}},
        {Control::WDTE, "", {270, 60, 12, 12}},
        {Control::CP, "", {350, 60, 12, 12}},
    };
    QWidget* client = window->client();
    for (const auto& c : controls) {
        QAbstractButton* button = window->control(c.control);
        ASSERT_NE(button, nullptr) << c.label;
        const QRect rect(button->mapTo(client, QPoint(0, 0)), button->size());
        EXPECT_EQ(rect, c.rect) << c.label << " " << static_cast<int>(c.control);
        EXPECT_EQ(button->text(), c.label);
    }
    EXPECT_FALSE(window->control(Control::VerifyButton)->isEnabled());
    EXPECT_FALSE(window->control(Control::SaveButton)->isEnabled());
    EXPECT_TRUE(window->control(Control::ReadButton)->isEnabled());

    QGroupBox* group = window->groupBox();
    EXPECT_EQ(QRect(group->mapTo(client, QPoint(0, 0)), group->size()), QRect(3, 43, 391, 37));

    // The device list's height in the layout includes its drop-down; only
    // the closed field shows.
    QComboBox* list = window->deviceList();
    EXPECT_EQ(list->mapTo(client, QPoint(0, 0)), QPoint(245, 160));
    EXPECT_EQ(list->width(), 120);
    ASSERT_EQ(list->count(), 35);
    EXPECT_EQ(list->itemText(0), "PIC 16C84");
    EXPECT_EQ(list->itemText(1), "PIC 16F84");
    EXPECT_EQ(list->itemText(2), "PIC 16F83");
    EXPECT_EQ(list->itemText(3), "PIC 16F84A");
    EXPECT_EQ(list->itemText(4), "PIC 16F627A");
    EXPECT_EQ(list->itemText(5), "PIC 16F628A");
    EXPECT_EQ(list->itemText(6), "PIC 16F648A");
    EXPECT_EQ(list->itemText(7), "PIC 12F629");
    EXPECT_EQ(list->itemText(14), "PIC 16F690");
    EXPECT_EQ(list->itemText(15), "PIC 16F818");
    EXPECT_EQ(list->itemText(17), "PIC 16F87");
    EXPECT_EQ(list->itemText(18), "PIC 16F88");
    EXPECT_EQ(list->itemText(22), "PIC 16F877A");
    EXPECT_EQ(list->itemText(27), "PIC 16F887");

    // The progress bar: one scroll-bar height above the bottom, client wide.
    EXPECT_EQ(window->progressBar()->geometry(), QRect(0, 226 - 16, 394, 40));
    // The status bar along the bottom edge.
    EXPECT_EQ(window->statusBarWidget()->geometry().bottom(), 225);
    EXPECT_EQ(window->statusBarWidget()->width(), 394);
}

TEST_F(MainWindowTest, ColoursOfTheControls) {
    const QColor red(255, 32, 32);
    for (Control c : {Control::LP, Control::XT, Control::HS, Control::RC, Control::PWRTE,
                      Control::WDTE, Control::CP, Control::CodeMemBox, Control::DataMemBox}) {
        QAbstractButton* box = window->control(c);
        EXPECT_TRUE(box->autoFillBackground()) << static_cast<int>(c);
        EXPECT_EQ(box->palette().color(QPalette::Window), red) << static_cast<int>(c);
    }
    const QPalette dropDown = window->deviceList()->view()->palette();
    EXPECT_EQ(dropDown.color(QPalette::Base), QColor(48, 48, 255));
    EXPECT_EQ(dropDown.color(QPalette::Text), QColor(Qt::white));

    // The fuse row's ground, as painted.
    QImage shot(window->client()->size(), QImage::Format_ARGB32);
    window->client()->render(&shot);
    // Inside the group box, away from the controls; the style may shade
    // the box's inside a little.
    const QColor ground = shot.pixelColor(300, 75);
    EXPECT_NEAR(ground.red(), 255, 8);
    EXPECT_NEAR(ground.green(), 32, 8);
    EXPECT_NEAR(ground.blue(), 32, 8);
    EXPECT_EQ(shot.pixelColor(390, 200), menuBackgroundColour());
}

// Whether the ring of pixels inset from the image's edge is dark all round.
bool darkRing(const QImage& image, int inset) {
    const int last = image.width() - 1 - inset;
    for (int i = inset; i <= last; ++i) {
        for (const QPoint p :
             {QPoint(i, inset), QPoint(i, last), QPoint(inset, i), QPoint(last, i)}) {
            if (qGray(image.pixel(p)) > 140) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(MainWindowTest, CheckBoxesAreWholeAndReadableAtTwelvePixels) {
    for (const Control c :
         {Control::CodeMemBox, Control::DataMemBox, Control::PWRTE, Control::WDTE, Control::CP}) {
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c)) +
                         (checked ? " checked" : " unchecked"));
            QAbstractButton* box = window->control(c);
            box->setChecked(checked);
            const QImage shot = box->grab().toImage();
            ASSERT_EQ(shot.size(), QSize(12, 12));
            // A frame on all four sides: the outermost ring, or the one
            // just inside it, dark all round.
            EXPECT_TRUE(darkRing(shot, 0) || darkRing(shot, 1));
            // A light inside, marked only when checked.
            int light = 0;
            int dark = 0;
            for (int y = 3; y <= 8; ++y) {
                for (int x = 3; x <= 8; ++x) {
                    const int grey = qGray(shot.pixel(x, y));
                    light += grey >= 200;
                    dark += grey <= 100;
                }
            }
            if (checked) {
                EXPECT_GE(dark, 6);
            } else {
                EXPECT_EQ(light, 36);
            }
            // The whole box takes the click, to its corners.
            for (const QPoint corner :
                 {QPoint(0, 0), QPoint(11, 0), QPoint(0, 11), QPoint(11, 11)}) {
                const bool before = box->isChecked();
                QTest::mouseClick(box, Qt::LeftButton, {}, corner);
                EXPECT_NE(box->isChecked(), before) << corner.x() << "," << corner.y();
            }
        }
    }
}

// The menu as "popup/item=command" lines, "-" for a separator, "(grayed)"
// for an item that cannot be chosen.
std::vector<std::string> menuLines(QMenu* menu, const std::string& path) {
    std::vector<std::string> lines;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines.push_back(path + "-");
        } else if (action->menu() != nullptr) {
            const auto sub = menuLines(action->menu(), path + action->text().toStdString() + "/");
            lines.insert(lines.end(), sub.begin(), sub.end());
        } else {
            lines.push_back(path + action->text().toStdString() + "=" +
                            std::to_string(action->data().toInt()) +
                            (action->isEnabled() ? "" : " (grayed)"));
        }
    }
    return lines;
}

TEST_F(MainWindowTest, MenuHasItsItemsIdsAndGrayedStates) {
    QMenuBar* bar = window->menuBar();
    EXPECT_EQ(bar->objectName(), "KESTRL_HAUPTMENU");
    std::vector<std::string> lines;
    for (QAction* popup : bar->actions()) {
        const auto sub = menuLines(popup->menu(), popup->text().toStdString() + "/");
        lines.insert(lines.end(), sub.begin(), sub.end());
    }
    const std::vector<std::string> expected = {
        "&Buffer/&Load=10",
        "&Buffer/&Save=11 (grayed)",
        "&Buffer/Sa&ve as...=12 (grayed)",
        "&Buffer/-",
        "&Buffer/&Quit=13",
        "&PIC/&Read=14",
        "&PIC/&Write=15",
        "&PIC/&Verify=16 (grayed)",
        "&PIC/-",
        "&PIC/&Erase=18",
        "&Options/&Auto chip erase=20",
        "&Options/&Confirm writing=21",
        "&Options/&Low-voltage programming=60",
        "&Options/Port/LPT 1 ($378)=23",
        "&Options/Port/LPT 2 ($278)=24",
        "&Options/Port/LPT 3 ($3bc)=25",
        "&Options/Port/COM (serial programmer)=26",
        "&Options/-",
        "&Options/Save &Options=22",
        "&Options/Enable Save and Verify=32",
        "&?/&Help=30 (grayed)",
        "&?/&Info=31",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(MainWindowTest, MenuMarksFollowTheCommandsNotTheClicks) {
    QAction* autoErase = window->menuAction(kCmdAutoChipErase);
    autoErase->trigger();
    EXPECT_FALSE(autoErase->isChecked());
    EXPECT_EQ(state.options.autoChipErase, 0);
    autoErase->trigger();
    EXPECT_TRUE(autoErase->isChecked());
    EXPECT_EQ(state.options.autoChipErase, 1);

    // Choosing the marked port again keeps it marked.
    window->menuAction(kCmdPortLpt2)->trigger();
    EXPECT_TRUE(window->menuAction(kCmdPortLpt2)->isChecked());
    window->menuAction(kCmdPortLpt3)->trigger();
    EXPECT_FALSE(window->menuAction(kCmdPortLpt2)->isChecked());
    EXPECT_TRUE(window->menuAction(kCmdPortLpt3)->isChecked());
    EXPECT_EQ(state.portAddress, 0x3BCu);
    EXPECT_EQ(state.options.portIndex, 2);
}

// The popup of the menu bar's item with this text, opened.
QMenu* openPopup(QMenuBar* bar, const QString& text) {
    for (QAction* action : bar->actions()) {
        if (action->text() == text) {
            bar->setActiveAction(action);
            return action->menu();
        }
    }
    return nullptr;
}

QAction* itemOf(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST_F(MainWindowTest, AParentMenusKeysDoNothingWhileItsSubmenuIsOpen) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy saved(window->menuAction(kCmdSaveOptions), &QAction::triggered);
    QSignalSpy autoErase(window->menuAction(kCmdAutoChipErase), &QAction::triggered);
    // Each key with Alt held, as the window system brings it: Alt goes down
    // first, then the letter.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers held;
    } keys[] = {
        {Qt::Key_O, Qt::AltModifier},  // "Save &Options"
        {Qt::Key_A, Qt::AltModifier},  // "&Auto chip erase"
        {Qt::Key_O, Qt::NoModifier},
        {Qt::Key_A, Qt::NoModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(static_cast<int>(k.held) | k.key).toString().toStdString());
        saved.clear();
        autoErase.clear();
        QMenu* options = openPopup(window->menuBar(), "&Options");
        ASSERT_NE(options, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
        QAction* port = itemOf(options, "Port");
        ASSERT_NE(port, nullptr);
        options->setActiveAction(port);  // opens the submenu, as the mouse on it would
        QMenu* ports = port->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ports));
        ASSERT_EQ(QApplication::activePopupWidget(), ports);

        QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), k.key, k.held);
        EXPECT_EQ(saved.count(), 0);
        EXPECT_EQ(autoErase.count(), 0);
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }
    EXPECT_FALSE(std::ifstream(settings.file("brn.ini")).good());
    EXPECT_EQ(state.options.autoChipErase, 1);
}

// The mark a menu item is drawn with, as its menu tells the style.
struct MenuItemLook : QMenu {
    static QStyleOptionMenuItem of(QAction* action) {
        QStyleOptionMenuItem option;
        auto* menu = qobject_cast<QMenu*>(action->parent());
        if (menu != nullptr) {
            (menu->*(&MenuItemLook::initStyleOption))(&option, action);
        }
        return option;
    }
};

TEST_F(MainWindowTest, PortItemsAreMarkedWithABulletTheOthersWithACheck) {
    using Look = QStyleOptionMenuItem;
    const struct {
        int chosen;  // 0: none, as start-up leaves them
        int command;
        Look::CheckType type;
        bool checked;
    } rows[] = {
        {0, kCmdPortLpt2, Look::Exclusive, true},
        {0, kCmdPortLpt1, Look::NotCheckable, false},
        {0, kCmdAutoChipErase, Look::NonExclusive, true},
        {0, kCmdConfirmWriting, Look::NonExclusive, true},
        {kCmdPortLpt3, kCmdPortLpt3, Look::Exclusive, true},
        {kCmdPortLpt3, kCmdPortLpt2, Look::NotCheckable, false},
        {kCmdPortLpt3, kCmdPortLpt3, Look::Exclusive, true},  // chosen again
        {kCmdAutoChipErase, kCmdAutoChipErase, Look::NotCheckable, false},
        {kCmdPortLpt1, kCmdPortLpt1, Look::Exclusive, true},
        {kCmdPortCom1, kCmdPortCom1, Look::Exclusive, true},
        {kCmdPortCom1, kCmdPortLpt1, Look::NotCheckable, false},
    };
    for (const auto& r : rows) {
        if (r.chosen != 0) {
            window->menuAction(r.chosen)->trigger();
        }
        const Look look = MenuItemLook::of(window->menuAction(r.command));
        EXPECT_EQ(look.checkType, r.type) << r.chosen << " " << r.command;
        EXPECT_EQ(look.checked, r.checked) << r.chosen << " " << r.command;
    }
    // Never two bullets.
    int marked = 0;
    for (int command : {kCmdPortLpt1, kCmdPortLpt2, kCmdPortLpt3, kCmdPortCom1}) {
        marked += window->menuAction(command)->isChecked();
    }
    EXPECT_EQ(marked, 1);
}

TEST_F(MainWindowTest, TheSerialProgrammerIsMarkedLikeThePrinterPorts) {
    QAction* serial = window->menuAction(kCmdPortCom1);
    ASSERT_NE(serial, nullptr);
    serial->trigger();
    EXPECT_TRUE(serial->isChecked());
    EXPECT_FALSE(window->menuAction(kCmdPortLpt2)->isChecked());
    EXPECT_EQ(state.portAddress, 1u);
    EXPECT_EQ(state.options.portIndex, 3);
    window->menuAction(kCmdPortLpt1)->trigger();
    EXPECT_FALSE(serial->isChecked());
    EXPECT_EQ(state.portAddress, 0x378u);
}

TEST_F(MainWindowTest, InfoBoxIsOwnedAndNamesTheVersion) {
    window->menuAction(kCmdInfo)->trigger();
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].title, "Burnet Info");
    EXPECT_EQ(script.boxes[0].text.rfind("(Win-) Burnet 84 V 0.99", 0), 0u);
    EXPECT_EQ(script.boxes[0].style, BoxStyle::Information);
    EXPECT_TRUE(script.boxes[0].owned);
}

TEST_F(MainWindowTest, LoadOfHexFileSetsTheFuseControls) {
    // Configuration word 0x3FF6 (HS, watchdog on, no power-up timer, not
    // protected), low byte first as INHX8M stores it.
    const std::string path = settings.file("fuses.hex");
    std::ofstream(path) << ":02400E00F63F7B\n:00000001FF\n";
    script.chosenPaths.push_back(path);
    click(Control::LoadButton);

    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FF6);
    const struct {
        FuseControl fuse;
        bool checked;
    } fuses[] = {
        {f8x::LP, false},    {f8x::XT, false},  {f8x::HS, true},  {f8x::RC, false},
        {f8x::PWRTE, false}, {f8x::WDTE, true}, {f8x::CP, false},
    };
    for (const auto& f : fuses) {
        EXPECT_EQ(window->fuseButton(f.fuse)->isChecked(), f.checked) << fuseName(f.fuse);
    }
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0], "choose open " + path);
}

TEST_F(MainWindowTest, FuseClicksRunTheirRules) {
    // 16C84 at 0x3FE0: RC, then CP off, then the power-up timer on.
    click(Control::RC);
    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FE3);
    for (FuseControl f : {f8x::LP, f8x::XT, f8x::HS}) {
        EXPECT_FALSE(window->fuseButton(f)->isChecked()) << fuseName(f);
    }
    EXPECT_TRUE(window->fuseButton(f8x::RC)->isChecked());
    // A click on the marked radio leaves it marked.
    click(Control::RC);
    EXPECT_TRUE(window->fuseButton(f8x::RC)->isChecked());
    click(Control::CP);
    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FF3);
    EXPECT_FALSE(window->fuseButton(f8x::CP)->isChecked());
    click(Control::PWRTE);
    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FFB);
    EXPECT_TRUE(window->fuseButton(f8x::PWRTE)->isChecked());
}

TEST_F(MainWindowTest, DeviceChoiceRenormalisesTheConfigurationWord) {
    const struct {
        int from;
        uint16_t word;
        int keyTo;  // Qt::Key_Down or Key_Up from "from"
        uint16_t expected;
        bool pwrte, wdte, cp, rc;
    } rows[] = {
        {1, 0x000F, Qt::Key_Up, 0x3FEF, true, true, true, true},      // 16F84 to 16C84
        {0, 0x3FE0, Qt::Key_Down, 0x0000, true, false, true, false},  // 16C84 to 16F84
        {1, 0x2A55, Qt::Key_Down, 0x3FF5, true, true, false, false},  // 16F84 to 16F83
    };
    for (const auto& r : rows) {
        window->setSelectedDevice(r.from);
        storeConfigWord(state.image,
                        {static_cast<uint8_t>(r.word >> 8), static_cast<uint8_t>(r.word & 0xFF)});
        QTest::keyClick(window->deviceList(), static_cast<Qt::Key>(r.keyTo));
        EXPECT_EQ(readConfigWord(state.image).value(), r.expected) << std::hex << r.word;
        EXPECT_EQ(window->fuseChecked(f8x::PWRTE), r.pwrte) << std::hex << r.word;
        EXPECT_EQ(window->fuseChecked(f8x::WDTE), r.wdte) << std::hex << r.word;
        EXPECT_EQ(window->fuseChecked(f8x::CP), r.cp) << std::hex << r.word;
        EXPECT_EQ(window->fuseChecked(f8x::RC), r.rc) << std::hex << r.word;
    }
}

TEST_F(MainWindowTest, NoControlHasTheFocusAtStartUp) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The keyboard's place is the surface under the controls, which shows
    // no frame, until Tab moves it to the first control.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(focus), nullptr) << focus->metaObject()->className();
    EXPECT_EQ(qobject_cast<QComboBox*>(focus), nullptr) << focus->metaObject()->className();
    EXPECT_TRUE(window->client()->isAncestorOf(focus));
    // Keys pressed at once, as the window system brings them, change neither
    // the device nor the configuration word.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Space, Qt::Key_Up}) {
        QTest::keyClick(window->windowHandle(), key);
    }
    EXPECT_EQ(window->deviceList()->currentIndex(), 0);
    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FE0);
}

TEST_F(MainWindowTest, SelectionSetByCodeDoesNotCountAsAChoice) {
    storeConfigWord(state.image, {0x00, 0x0F});
    window->setSelectedDevice(1);
    EXPECT_EQ(readConfigWord(state.image).value(), 0x000F);
}

TEST_F(MainWindowTest, QuitAndTheCloseBoxEndTheProgram) {
    QSignalSpy quits(window.get(), &MainWindow::quitRequested);
    window->menuAction(kCmdQuit)->trigger();
    EXPECT_EQ(quits.count(), 1);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(quits.count(), 2);
}

TEST_F(MainWindowTest, EraseAsksInAnOwnedBoxShownByTheWindowThread) {
    script.answers.push_back(BoxAnswer::Cancel);
    window->menuAction(kCmdErase)->trigger();
    waitUntilIdle();
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].title, "Burnet Request");
    EXPECT_EQ(script.boxes[0].style, BoxStyle::OkCancelQuestion);
    EXPECT_TRUE(script.boxes[0].owned);
    ASSERT_EQ(dialogs.shownOn.size(), 1u);
    EXPECT_EQ(dialogs.shownOn[0], std::this_thread::get_id());
}

}  // namespace
}  // namespace burnet::test
