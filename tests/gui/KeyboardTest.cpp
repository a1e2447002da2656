// SPDX-License-Identifier: GPL-3.0-or-later
// The main window by keyboard alone: Tab visits the fuse controls, the
// buttons, the two boxes and the device list as they read, Space and the
// arrow keys operate them, and the menus open with their Alt letters.

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "chip/ConfigWordRules.h"
#include "chip/profiles/Pic16F8x.h"
#include "gui/GuiFixture.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

class KeyboardTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void press(Qt::Key key, Qt::KeyboardModifiers held = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), key, held);
        QCoreApplication::processEvents();
    }

    // The widgets Tab moves to, from the start, count times.
    std::vector<QWidget*> tabStops(int count) {
        std::vector<QWidget*> stops;
        for (int i = 0; i < count; ++i) {
            press(Qt::Key_Tab);
            stops.push_back(QApplication::focusWidget());
        }
        return stops;
    }

    uint16_t configWord() const { return readConfigWord(state.image).value(); }
};

TEST_F(KeyboardTest, TabVisitsTheControlsAsTheyRead) {
    // Save and Verify are off as shipped: Tab passes them by.
    const std::vector<QWidget*> expected = {
        window->control(Control::LP),
        window->control(Control::XT),
        window->control(Control::HS),
        window->control(Control::RC),
        window->control(Control::PWRTE),
        window->control(Control::WDTE),
        window->control(Control::CP),
        window->control(Control::LoadButton),
        window->control(Control::HexViewButton),
        window->control(Control::ReadButton),
        window->control(Control::WriteButton),
        window->control(Control::CodeMemBox),
        window->control(Control::DataMemBox),
        window->deviceList(),
    };
    EXPECT_EQ(tabStops(static_cast<int>(expected.size())), expected);
    // And Shift+Tab goes back.
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window->control(Control::DataMemBox));
}

TEST_F(KeyboardTest, SpaceAndTheArrowKeysOperateTheControls) {
    ASSERT_EQ(configWord(), 0x3FE0);  // LP, code protection on
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->control(Control::LP));
    // The arrows choose the oscillator, as a group of radio buttons does.
    press(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), window->control(Control::XT));
    EXPECT_TRUE(window->fuseChecked(f8x::XT));
    EXPECT_FALSE(window->fuseChecked(f8x::LP));
    EXPECT_EQ(configWord() & 0x3, 0x1);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_TRUE(window->fuseChecked(f8x::RC));
    EXPECT_EQ(configWord() & 0x3, 0x3);

    // Space on a box: its rule.
    while (QApplication::focusWidget() != window->control(Control::WDTE)) {
        press(Qt::Key_Tab);
    }
    press(Qt::Key_Space);
    EXPECT_TRUE(window->fuseChecked(f8x::WDTE));
    EXPECT_EQ(configWord() & 0x4, 0x4);

    // Space on a button: its command.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->control(Control::LoadButton));
    press(Qt::Key_Space);
    EXPECT_EQ(script.callsStartingWith("choose open").size(), 1u);

    // The arrows on the device list choose the next chip.
    window->deviceList()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(window->deviceList()->currentIndex(), 1);
    EXPECT_EQ(state.imageDevice, 1);
}

TEST_F(KeyboardTest, TheNewChipsFieldRowIsVisitedInItsOrder) {
    window->setSelectedDevice(5);
    window->deviceChosen();
    ASSERT_TRUE(window->fieldRow()->isVisible());
    const std::vector<QWidget*> fields = window->fieldRow()->focusOrder();
    std::vector<QWidget*> expected = fields;
    expected.push_back(window->control(Control::LoadButton));
    EXPECT_EQ(tabStops(static_cast<int>(expected.size())), expected);
    // The oscillator's list takes the arrows.
    auto* oscillator = window->fieldRow()->listOf(0);
    ASSERT_NE(oscillator, nullptr);
    oscillator->setFocus(Qt::TabFocusReason);
    const int before = oscillator->currentIndex();
    press(Qt::Key_Down);
    EXPECT_EQ(oscillator->currentIndex(), (before + 1) % oscillator->count());
    EXPECT_TRUE(window->fuseChecked(static_cast<FuseControl>(oscillator->currentIndex())));
}

TEST_F(KeyboardTest, TheMenusOpenWithTheirAltLetters) {
    const struct {
        Qt::Key key;
        const char* title;
    } menus[] = {
        {Qt::Key_B, "&Buffer"},
        {Qt::Key_P, "&PIC"},
        {Qt::Key_O, "&Options"},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.title);
        press(m.key, Qt::AltModifier);
        QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->title(), m.title);
        QTest::keyClick(open, Qt::Key_Escape);
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }
}

}  // namespace
}  // namespace burnet::test
