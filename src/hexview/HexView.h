// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "HexView" window: the chip part of the image, 32 rows of 16 bytes at a
// time, with a scroll bar, the "+" and "-" keys, the clear and fill keys "C"
// and "F", and Esc to close. It paints straight from the image on every
// paint, so a Read filling the image on the chip worker shows as it goes.

#include <QColor>
#include <QFont>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "chip/MemoryImage.h"
#include "hexview/HexViewRows.h"

class QScrollBar;

namespace burnet {

// The background of the program's windows: the menu colour.
QColor menuBackgroundColour();

// The view's font: "CourierNew" as asked for, fixed pitch, falling back to a
// monospace font of the same metrics where it is missing.
QFont hexViewFont();

// The colour of a row's text.
QColor rowColour(RowArea area);

// A byte as the character column draws it: the Windows code page's character
// for it, or '.' for a control byte (C0, DEL, C1), which has no glyph.
QChar byteCharacter(uint8_t byte);

class HexViewCanvas;

class HexView : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Whether the image may be changed now ("C" and "F" do nothing while
        // a chip operation runs).
        std::function<bool()> editsAllowed;
        // Runs after "C" and "F" have changed the image and the view has
        // repainted (the configuration word follows the image).
        std::function<void()> afterEdit;
        // The layout of the image now (the selected chip's); the classic
        // layout when not given.
        std::function<ImageLayout()> layout;
    };

    HexView(MemoryImage& image, Hooks hooks, QWidget* parent = nullptr);
    ~HexView() override;

    // The client size under a Windows-like frame of the view's 590 x 580.
    static constexpr int kClientWidth = 584;
    static constexpr int kClientHeight = 555;
    static constexpr int kScrollBarWidth = 16;

    // Fits the view into a screen's free area (logical pixels, as the
    // screen's scale gives them): on a screen too small for it the view and
    // all it draws are made smaller, down to kSmallestScale; on one that
    // holds it, it stays as it is.
    void fitInto(const QRect& available);
    double scale() const { return scale_; }
    static constexpr double kSmallestScale = 0.5;

    ViewPosition position() const { return position_; }
    QScrollBar* scrollBar() const { return bar_; }
    QWidget* canvas() const;  // where the rows are painted

    // Repaints the whole client area at once.
    void refresh();

    // While live, the view repaints a few times a second, so that a running
    // Read shows as it fills the image.
    void setLive(bool live);

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void scrollAction(int action);
    void barValueChanged(int value);
    void applyScroll(int code, int32_t thumb);
    void editImage(void (*edit)(MemoryImage&, const ImageLayout&));
    ImageLayout layout() const;
    // The bar's range and the view's place for the layout shown now.
    void followLayout();

    MemoryImage& image_;
    Hooks hooks_;
    ViewPosition position_;
    HexViewCanvas* canvas_;
    QScrollBar* bar_;
    QTimer liveTimer_;
    bool settingBar_ = false;
    ImageLayout shown_ = kClassicLayout;
    double scale_ = 1.0;
};

}  // namespace burnet
