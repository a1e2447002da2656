// SPDX-License-Identifier: GPL-3.0-or-later
// The hex view: opening it once, its rows, its scroll codes and keys, and
// the clear and fill keys.

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "chip/ConfigWordRules.h"
#include "chip/profiles/Pic16F8x.h"
#include "gui/GuiFixture.h"
#include "hexview/HexViewRows.h"

namespace burnet::test {
namespace {

class HexViewTest : public GuiTest {
protected:
    HexView* open() {
        click(Control::HexViewButton);
        return window->hexView();
    }
    // Drags the thumb to a row, as the person would.
    static void dragTo(HexView* view, int row) { view->scrollBar()->setSliderPosition(row); }
};

TEST_F(HexViewTest, OpensOnceAndSaysSoOnTheSecondClick) {
    HexView* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(window->hexViewRunning());
    EXPECT_EQ(view->windowTitle(), "HexView");
    EXPECT_EQ(view->size(), QSize(HexView::kClientWidth, HexView::kClientHeight));
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
    dragTo(view, 40);

    click(Control::HexViewButton);
    EXPECT_EQ(window->statusText(), "Hex-View already running !");
    EXPECT_EQ(window->hexView(), view);
    EXPECT_EQ(view->position().viewOffset, 0x280u);  // the open view is left as it was
    int views = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        views += qobject_cast<HexView*>(w) != nullptr && w->isVisible();
    }
    EXPECT_EQ(views, 1);

    // Esc closes it; the next click opens a new one at offset 0.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(window->hexViewRunning());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HexView* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->position(), (ViewPosition{0, 0}));
    EXPECT_TRUE(window->hexViewRunning());
    again->close();
    EXPECT_FALSE(window->hexViewRunning());
}

TEST_F(HexViewTest, ScrollActionsFollowTheViewsOwnRules) {
    const struct {
        int fromRow;
        QAbstractSlider::SliderAction action;
        uint32_t offset;
        int bar;
    } rows[] = {
        {0x54, QAbstractSlider::SliderPageStepAdd, 0x640, 100},
        {0x55, QAbstractSlider::SliderPageStepAdd, 0x740, 116},
        {0x20, QAbstractSlider::SliderPageStepSub, 0x100, 16},
        {0x1F, QAbstractSlider::SliderPageStepSub, 0x000, 0},
        {116, QAbstractSlider::SliderSingleStepAdd, 0x740, 116},
        {0, QAbstractSlider::SliderSingleStepSub, 0x000, 0},
        {10, QAbstractSlider::SliderSingleStepAdd, 0x0B0, 11},
        {10, QAbstractSlider::SliderSingleStepSub, 0x090, 9},
        {50, QAbstractSlider::SliderToMinimum, 0x320, 50},
        {50, QAbstractSlider::SliderToMaximum, 0x320, 50},
    };
    HexView* view = open();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->scrollBar();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 116);
    EXPECT_EQ(bar->pageStep(), 18);
    for (const auto& r : rows) {
        dragTo(view, r.fromRow);
        ASSERT_EQ(view->position().viewOffset, static_cast<uint32_t>(r.fromRow) * 16);
        bar->triggerAction(r.action);
        EXPECT_EQ(view->position().viewOffset, r.offset) << r.fromRow << " " << r.action;
        EXPECT_EQ(view->position().scrollRow, r.bar) << r.fromRow << " " << r.action;
        EXPECT_EQ(bar->value(), r.bar) << r.fromRow << " " << r.action;
    }
    dragTo(view, 116);
    EXPECT_EQ(view->position().viewOffset, 0x740u);
}

// Chooses an item of the scroll bar's own context menu, opened at the bar's
// point at, as the person would with the right mouse button.
void chooseFromBarMenu(QScrollBar* bar, QPoint at, const QString& item) {
    bool found = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                found = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
    EXPECT_TRUE(found) << item.toStdString();
}

TEST_F(HexViewTest, TheBarsOwnMenuScrollsOnlyByTheViewsScrollCodes) {
    const struct {
        const char* item;
        int fromRow;
        uint32_t offset;
        int bar;
    } rows[] = {
        // "Scroll here" is no scroll code the view knows: the view stays and
        // the thumb is put back on its row.
        {"Scroll here", 0, 0x000, 0},     {"Scroll here", 40, 0x280, 40},
        {"Scroll here", 116, 0x740, 116}, {"Top", 40, 0x280, 40},
        {"Bottom", 40, 0x280, 40},        {"Page down", 40, 0x380, 56},
        {"Scroll up", 40, 0x270, 39},
    };
    HexView* view = open();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->scrollBar();
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.item) + " from " + std::to_string(r.fromRow));
        dragTo(view, r.fromRow);
        // A quarter or three quarters down the bar, away from the thumb.
        const QPoint at(bar->width() / 2,
                        r.fromRow < 58 ? bar->height() * 3 / 4 : bar->height() / 4);
        chooseFromBarMenu(bar, at, r.item);
        EXPECT_EQ(view->position().viewOffset, r.offset);
        EXPECT_EQ(view->position().scrollRow, r.bar);
        EXPECT_EQ(bar->value(), r.bar);
        EXPECT_EQ(bar->sliderPosition(), r.bar);
    }
    // The next step goes on from the view's row.
    dragTo(view, 40);
    chooseFromBarMenu(bar, QPoint(bar->width() / 2, bar->height() - 30), "Scroll here");
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->position().viewOffset, 0x290u);
    EXPECT_EQ(bar->value(), 41);
}

TEST_F(HexViewTest, PlusAndMinusMoveTheViewButNotTheBar) {
    HexView* view = open();
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view, "+++");
    EXPECT_EQ(view->position().viewOffset, 0x30u);
    EXPECT_EQ(view->scrollBar()->value(), 0);
    view->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->position().viewOffset, 0x40u);
    EXPECT_EQ(view->scrollBar()->value(), 1);
    QTest::keyClicks(view, "-----");
    EXPECT_EQ(view->position().viewOffset, 0u);
    dragTo(view, 116);
    QTest::keyClicks(view, "+");
    EXPECT_EQ(view->position().viewOffset, 0x740u);
}

TEST_F(HexViewTest, ClearAndFillKeysChangeTheImage) {
    HexView* view = open();
    ASSERT_NE(view, nullptr);
    for (size_t i = 0; i < kChipBytes; ++i) {
        state.image.put(i, static_cast<uint8_t>(i * 7 + 1));
    }
    state.image.put(0x950, 0x42);  // beyond the chip part: never touched

    QTest::keyClicks(view, "cf");  // lower case does nothing
    EXPECT_EQ(state.image.at(0), 1);

    QTest::keyClicks(view, "C");
    for (size_t i = 0; i < kChipBytes; ++i) {
        if (i == kConfigWordHigh || i == kConfigWordLow) {
            continue;
        }
        ASSERT_EQ(state.image.at(i), 0) << i;
    }
    // The word is then brought in line with the 16C84 and the controls.
    EXPECT_EQ(readConfigWord(state.image).value(), 0x3FE0);
    EXPECT_TRUE(window->fuseChecked(f8x::CP));

    QTest::keyClicks(view, "F");
    for (size_t i = 0; i < kChipBytes; i += 2) {
        ASSERT_EQ(state.image.word(i), 0x3FFF) << i;
    }
    EXPECT_EQ(state.image.at(0x950), 0x42);
    EXPECT_FALSE(window->fuseChecked(f8x::CP));
    EXPECT_TRUE(window->fuseChecked(f8x::RC));
}

TEST_F(HexViewTest, KeysHeldWithAltAreNoCharacters) {
    // With Alt a key makes a system key, not a character: "C", "F", "+"
    // then do nothing (Caps Lock and the habit of Alt+F must not wipe the
    // image). Ctrl with Alt is AltGr on some keyboards and still types.
    const struct {
        char key;
        Qt::KeyboardModifiers modifiers;
        bool imageChanged;
        uint32_t offset;
    } rows[] = {
        {'C', Qt::AltModifier, false, 0},
        {'F', Qt::AltModifier | Qt::ShiftModifier, false, 0},
        {'F', Qt::MetaModifier, false, 0},
        {'+', Qt::AltModifier, false, 0},
        {'+', Qt::ControlModifier | Qt::AltModifier, false, 0x10},
        {'F', Qt::ShiftModifier, true, 0x10},
    };
    HexView* view = open();
    ASSERT_NE(view, nullptr);
    for (const auto& r : rows) {
        for (size_t i = 0; i < kChipBytes; ++i) {
            state.image.put(i, 0x5A);
        }
        QTest::keyClick(view, r.key, r.modifiers);
        EXPECT_EQ(state.image.at(0x10) != 0x5A, r.imageChanged)
            << r.key << " " << r.modifiers.toInt();
        EXPECT_EQ(view->position().viewOffset, r.offset) << r.key << " " << r.modifiers.toInt();
    }
}

TEST_F(HexViewTest, RowsShowAddressesAndColoursOfTheirArea) {
    const struct {
        uint32_t offset;
        const char* address;
        RowArea area;
        QColor colour;
    } rows[] = {
        {0x000, "0000", RowArea::Code, QColor(0, 0, 0)},
        {0x1F0, "00F8", RowArea::Code, QColor(0, 0, 0)},
        {0x7F0, "03F8", RowArea::Code, QColor(0, 0, 0)},
        {0x800, "2000", RowArea::Config, QColor(0, 0, 160)},
        {0x8F0, "2078", RowArea::Config, QColor(0, 0, 160)},
        {0x900, "2100", RowArea::Data, QColor(0, 128, 0)},
        {0x910, "2108", RowArea::Data, QColor(0, 128, 0)},
        {0x930, "2118", RowArea::Data, QColor(0, 128, 0)},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(rowAddressText(r.offset), r.address) << r.offset;
        EXPECT_EQ(rowArea(r.offset), r.area) << r.offset;
        EXPECT_EQ(rowColour(r.area), r.colour) << r.offset;
    }
    state.image.putWord(0x10, 0x3FA5);
    state.image.put(0x1E, 0x0B);
    EXPECT_EQ(rowHexText(state.image, 0x10), "3FA5 0000 0000 0000 0000 0000 0000 0B00 ");
}

// The largest images: 8192 program words, the configuration memory at
// 0x8000 and 256 cells at 0xF000, every row reached by the bar and labelled
// by the chip's own addresses.
TEST(HexViewRowsOfLargeImages, EveryRowOfAnEightKiloWordChipIsReachedAndLabelled) {
    const ImageLayout layout = packedLayout(8192, 256, 0x8000, 0xF000, 0x8006);
    ASSERT_LE(layout.imageBytes, MemoryImage::size());
    const uint32_t lastRowOffset = static_cast<uint32_t>(layout.chipBytes()) - kHexViewRowBytes;
    EXPECT_EQ(static_cast<uint32_t>(largestScrollRow(layout)) * kHexViewRowBytes +
                  kHexViewRows * kHexViewRowBytes,
              lastRowOffset + kHexViewRowBytes);
    const struct {
        uint32_t offset;
        const char* address;
        RowArea area;
    } rows[] = {
        {0x3FF0, "1FF8", RowArea::Code},        {0x4000, "8000", RowArea::Config},
        {0x40F0, "8078", RowArea::Config},      {0x4100, "F000", RowArea::Data},
        {lastRowOffset, "F078", RowArea::Data},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(rowAddressText(r.offset, layout), r.address) << r.offset;
        EXPECT_EQ(rowArea(r.offset, layout), r.area) << r.offset;
    }
    // The thumb dragged to the bottom shows the last cells in the last row.
    ViewPosition p;
    applyScrollCode(p, kScrollThumbTrack, largestScrollRow(layout), layout);
    EXPECT_EQ(p.viewOffset + kHexViewRows * kHexViewRowBytes, lastRowOffset + kHexViewRowBytes);
    applyScrollCode(p, kScrollPageDown, 0, layout);
    EXPECT_EQ(p.scrollRow, largestScrollRow(layout));
}

TEST_F(HexViewTest, CharacterColumnKeepsEveryByte) {
    // Windows code page characters for the bytes 0x80 to 0x9F, the byte
    // itself otherwise, and '.' for NUL and the control bytes, which have
    // no glyph (C0, DEL, and the C1 controls the code page leaves undefined).
    const struct {
        uint8_t byte;
        char16_t shown;
    } rows[] = {{0x00, '.'},    {0x09, '.'},    {0x1F, '.'},    {0x20, ' '}, {0x41, 'A'},
                {0x7E, '~'},    {0x7F, '.'},    {0x80, 0x20AC}, {0x81, '.'}, {0x8D, '.'},
                {0x8F, '.'},    {0x90, '.'},    {0x99, 0x2122}, {0x9D, '.'}, {0x9F, 0x0178},
                {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    for (const auto& r : rows) {
        EXPECT_EQ(byteCharacter(r.byte).unicode(), r.shown) << int(r.byte);
    }
    // A row starting with NUL still has all 16 bytes.
    state.image.put(0x21, 'Z');
    const auto bytes = rowBytes(state.image, 0x20);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 'Z');
}

TEST_F(HexViewTest, PaintsTheImageAsItStandsNow) {
    HexView* view = open();
    ASSERT_NE(view, nullptr);
    const QImage before = view->grab().toImage();
    state.image.putWord(0, 0x2ABC);
    window->refreshHexView();
    const QImage after = view->grab().toImage();
    EXPECT_NE(before, after);
    // The separators.
    EXPECT_EQ(after.pixelColor(47, 100), QColor(Qt::black));
    EXPECT_EQ(after.pixelColor(411, 100), QColor(Qt::black));
}

}  // namespace
}  // namespace burnet::test
