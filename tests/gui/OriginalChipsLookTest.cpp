// SPDX-License-Identifier: GPL-3.0-or-later
// The window with each of the four first chips selected looks as it did
// before the chips became profiles: the main window's client area and the
// hex view, pixel for pixel, against pictures taken of the program before
// (tests/gui/fixtures/original-*.png). The logo is left out: its line of
// chips names every chip of the table, and grows with it. BURNET_WRITE_LOOK=DIR
// writes the pictures into DIR instead of comparing.

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <string>

#include "GuiFixture.h"

namespace burnet::test {
namespace {

// Where the window draws the logo (293 x 49 at 20, 0).
const QRect kLogo(20, 0, 293, 49);

class OriginalChipsLookTest : public GuiTest {
protected:
    // Every chip byte of the image set, so that each row shows something.
    void fillImage() {
        for (size_t i = 0; i < 0x940; ++i) {
            state.image.put(i, static_cast<uint8_t>((i * 37 + 11) & (i % 2 == 0 ? 0x3F : 0xFF)));
        }
    }

    void check(QWidget* widget, const std::string& name, QRect leftOut = QRect()) {
        QCoreApplication::processEvents();
        QImage shot(widget->size(), QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        widget->render(&shot);
        const std::string file = name + ".png";
        if (const char* out = std::getenv("BURNET_WRITE_LOOK")) {
            ASSERT_TRUE(shot.save(QString::fromStdString(std::string(out) + "/" + file)));
            return;
        }
        QImage reference(QString::fromStdString(std::string(BURNET_GUI_FIXTURES) + "/" + file));
        ASSERT_FALSE(reference.isNull()) << file;
        reference = reference.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shot.size(), reference.size()) << file;
        int differing = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (!leftOut.contains(x, y)) {
                    differing += shot.pixel(x, y) != reference.pixel(x, y) ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(differing, 0) << file;
    }
};

TEST_F(OriginalChipsLookTest, TheWindowAndTheHexViewOfTheFirstFourChips) {
    fillImage();
    click(Control::HexViewButton);
    ASSERT_NE(window->hexView(), nullptr);
    for (int device = 0; device < 4; ++device) {
        SCOPED_TRACE(device);
        window->setSelectedDevice(device);
        window->deviceChosen();
        window->refreshHexView();
        check(window->client(), "original-window-" + std::to_string(device), kLogo);
        // Its first rows, the same for the four chips.
        check(window->hexView(), "original-hexview");
    }
}

}  // namespace
}  // namespace burnet::test
