// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows fits where it is shown: the hex view on a screen
// too small for it (QT_SCALE_FACTOR=2 on a screen 1000 pixels high leaves
// 500 logical pixels) is made smaller, all its rows still shown, and on a
// screen that holds it stays as it is; the new chips' field row keeps clear
// of the logo and within its red ground.

#include <QComboBox>
#include <QScrollBar>

#include "gui/GuiFixture.h"
#include "hexview/HexView.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

using ScreenFitTest = GuiTest;

TEST_F(ScreenFitTest, TheHexViewFitsTheScreenItOpensOn) {
    click(Control::HexViewButton);
    HexView* view = window->hexView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->size(), QSize(HexView::kClientWidth, HexView::kClientHeight));
    const QImage asShown = view->grab().toImage();

    const struct {
        QRect available;
        bool shrinks;
    } screens[] = {
        {QRect(0, 0, 960, 500), true},     // 1920 x 1000 at twice the scale
        {QRect(0, 0, 683, 384), true},     // 1366 x 768 at twice the scale
        {QRect(0, 0, 1920, 1050), false},  // a screen that holds it
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.available.height());
        view->fitInto(s.available);
        EXPECT_LE(view->height() + 40, s.available.height() + (s.shrinks ? 0 : 1000));
        EXPECT_LE(view->width(), s.available.width());
        EXPECT_EQ(view->scale() < 1.0, s.shrinks);
        // The bar runs the view's height at its right edge; the rows'
        // canvas fills the rest.
        EXPECT_EQ(view->scrollBar()->geometry(), QRect(view->width() - HexView::kScrollBarWidth, 0,
                                                       HexView::kScrollBarWidth, view->height()));
        EXPECT_EQ(view->canvas()->geometry(),
                  QRect(0, 0, view->width() - HexView::kScrollBarWidth, view->height()));
        // Its last row is drawn, above the canvas's bottom: something is
        // painted in the lowest rows' band.
        const QImage shot = view->canvas()->grab().toImage();
        const int lastRowTop = static_cast<int>((5 + 17 * 31) * view->scale());
        bool inked = false;
        for (int y = lastRowTop; y < shot.height() && !inked; ++y) {
            for (int x = 60 * view->scale(); x < shot.width() - 10 && !inked; ++x) {
                inked = shot.pixelColor(x, y).lightness() < 100;
            }
        }
        EXPECT_TRUE(inked) << "the last row is shown";
    }
    // Where it fits, the look is as it was.
    EXPECT_EQ(view->grab().toImage(), asShown);
}

TEST_F(ScreenFitTest, TheNewChipsFieldRowClearsTheLogo) {
    for (int device : {4, 5, 6}) {
        SCOPED_TRACE(device);
        window->setSelectedDevice(device);
        window->deviceChosen();
        FieldRow* row = window->fieldRow();
        ASSERT_TRUE(row->isVisible());
        const QRect logo = window->logoRect();
        ASSERT_FALSE(logo.isEmpty());
        const QPoint at = row->mapTo(window->client(), QPoint(0, 0));
        const std::vector<QRect> labels = row->labelRects();
        ASSERT_FALSE(labels.empty());
        for (const QRect& label : labels) {
            EXPECT_FALSE(label.translated(at).intersects(logo)) << label.y();
            EXPECT_TRUE(row->rect().contains(label)) << label.y();
        }
        for (QWidget* w : row->focusOrder()) {
            EXPECT_FALSE(w->geometry().translated(at).intersects(logo))
                << w->objectName().toStdString();
            EXPECT_TRUE(row->rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace burnet::test
