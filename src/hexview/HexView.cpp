// SPDX-License-Identifier: GPL-3.0-or-later
#include "hexview/HexView.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace burnet {

namespace {

// Where the view draws: the layout of its rows.
constexpr int kFirstRowTop = 5;
constexpr int kRowStep = 17;
constexpr int kAddressX = 5;
constexpr int kHexX = 53;
constexpr int kCharactersX = 417;
constexpr int kLiveRepaintMs = 100;
// Room a window manager's frame and title take around the view on the screen.
constexpr int kFrameAllowance = 40;

// Windows-1252 for 0x80 to 0x9F; the code points not defined there stand as
// the C1 controls they are in Latin-1 (and are shown as control bytes).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QColor menuBackgroundColour() {
    return QApplication::palette("QMenu").color(QPalette::Window);
}

QFont hexViewFont() {
    QFont font;
    font.setFamilies({"CourierNew", "Courier New", "Liberation Mono", "Cousine", "DejaVu Sans Mono",
                      "Monospace"});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    // A cell height of 16 pixels, as the view's rows are laid out for.
    font.setPixelSize(14);
    return font;
}

QColor rowColour(RowArea area) {
    switch (area) {
        case RowArea::Code: return QColor(0, 0, 0);
        case RowArea::Config: return QColor(0, 0, 160);
        case RowArea::Data: return QColor(0, 128, 0);
    }
    return QColor(0, 0, 0);
}

QChar byteCharacter(uint8_t byte) {
    // A control byte has no glyph of its own: a dot stands for it.
    char16_t shown = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
    if (shown < 0x20 || (shown >= 0x7F && shown < 0xA0)) {
        shown = '.';
    }
    return QChar(shown);
}

// The painted part of the view, left of the scroll bar.
class HexViewCanvas : public QWidget {
public:
    HexViewCanvas(const MemoryImage& image, const ViewPosition& position, const ImageLayout& layout,
                  QWidget* parent)
        : QWidget(parent),
          image_(image),
          position_(position),
          layout_(layout),
          font_(hexViewFont()) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Below 1 on a screen too small for the view: everything drawn smaller.
    void setScale(double scale) {
        scale_ = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), menuBackgroundColour());
        if (scale_ < 1.0) {
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(scale_, scale_);
        }
        p.setFont(font_);
        const QFontMetrics metrics(font_);
        const int ascent = metrics.ascent();
        const int cell = metrics.horizontalAdvance(QLatin1Char('0'));

        p.fillRect(QRect(47, 7, 1, 539), Qt::black);
        p.fillRect(QRect(411, 7, 1, 539), Qt::black);

        const uint32_t first = position_.viewOffset;
        for (int r = 0; r < kHexViewRows; ++r) {
            const uint32_t o = first + kHexViewRowBytes * static_cast<uint32_t>(r);
            if (o + kHexViewRowBytes > layout_.chipBytes()) {
                break;
            }
            const int baseline = kFirstRowTop + kRowStep * r + ascent;
            p.setPen(rowColour(rowArea(o, layout_)));
            p.drawText(kHexX, baseline, QString::fromStdString(rowHexText(image_, o)));
            p.drawText(kAddressX, baseline, QString::fromStdString(rowAddressText(o, layout_)));
            // One cell per byte, so that no byte (a NUL, a control byte) can
            // shorten the row or shift the ones after it.
            const auto bytes = rowBytes(image_, o);
            for (size_t i = 0; i < bytes.size(); ++i) {
                p.drawText(kCharactersX + cell * static_cast<int>(i), baseline,
                           QString(byteCharacter(bytes[i])));
            }
        }
    }

private:
    const MemoryImage& image_;
    const ViewPosition& position_;
    const ImageLayout& layout_;
    QFont font_;
    double scale_ = 1.0;
};

HexView::HexView(MemoryImage& image, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      image_(image),
      hooks_(std::move(hooks)),
      canvas_(new HexViewCanvas(image_, position_, shown_, this)),
      bar_(new QScrollBar(Qt::Vertical, this)) {
    setObjectName("hexview");
    setWindowTitle("HexView");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kClientWidth, kClientHeight);
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, menuBackgroundColour());
    setPalette(palette);

    canvas_->setGeometry(0, 0, kClientWidth - kScrollBarWidth, kClientHeight);
    bar_->setGeometry(kClientWidth - kScrollBarWidth, 0, kScrollBarWidth, kClientHeight);
    bar_->setFocusPolicy(Qt::NoFocus);
    // The bar of range 0..133 with a page of 18 stops at 116 (in the classic
    // layout; a larger chip part has a longer range).
    bar_->setRange(0, kLargestScrollRow);
    bar_->setPageStep(kScrollPage);
    bar_->setSingleStep(1);
    bar_->setValue(0);
    connect(bar_, &QAbstractSlider::actionTriggered, this, &HexView::scrollAction);
    connect(bar_, &QAbstractSlider::valueChanged, this, &HexView::barValueChanged);

    liveTimer_.setInterval(kLiveRepaintMs);
    connect(&liveTimer_, &QTimer::timeout, canvas_, qOverload<>(&QWidget::update));
    followLayout();
}

HexView::~HexView() = default;

QWidget* HexView::canvas() const {
    return canvas_;
}

void HexView::fitInto(const QRect& available) {
    scale_ =
        std::min({1.0, static_cast<double>(available.height() - kFrameAllowance) / kClientHeight,
                  static_cast<double>(available.width() - kFrameAllowance) / kClientWidth});
    scale_ = std::max(scale_, kSmallestScale);
    const int width = static_cast<int>(kClientWidth * scale_ + 0.5);
    const int height = static_cast<int>(kClientHeight * scale_ + 0.5);
    setFixedSize(width, height);
    canvas_->setGeometry(0, 0, width - kScrollBarWidth, height);
    canvas_->setScale(scale_);
    bar_->setGeometry(width - kScrollBarWidth, 0, kScrollBarWidth, height);
}

ImageLayout HexView::layout() const {
    return hooks_.layout ? hooks_.layout() : kClassicLayout;
}

void HexView::followLayout() {
    const ImageLayout now = layout();
    if (now == shown_) {
        return;
    }
    shown_ = now;
    // Another chip: the bar reaches its last row, and the view stays where it
    // was as far as the new chip part allows.
    if (position_.viewOffset > largestViewOffset(shown_)) {
        position_.viewOffset = largestViewOffset(shown_);
        position_.scrollRow = largestScrollRow(shown_);
    }
    settingBar_ = true;
    bar_->setRange(0, largestScrollRow(shown_));
    bar_->setSliderPosition(position_.scrollRow);
    settingBar_ = false;
}

void HexView::refresh() {
    followLayout();
    canvas_->repaint();
}

void HexView::setLive(bool live) {
    if (live) {
        liveTimer_.start();
    } else {
        liveTimer_.stop();
        canvas_->update();
    }
}

void HexView::scrollAction(int action) {
    if (settingBar_) {
        return;
    }
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: applyScroll(kScrollLineUp, 0); break;
        case QAbstractSlider::SliderSingleStepAdd: applyScroll(kScrollLineDown, 0); break;
        case QAbstractSlider::SliderPageStepSub: applyScroll(kScrollPageUp, 0); break;
        case QAbstractSlider::SliderPageStepAdd: applyScroll(kScrollPageDown, 0); break;
        case QAbstractSlider::SliderMove:
            applyScroll(kScrollThumbTrack, bar_->sliderPosition());
            break;
        default: applyScroll(-1, 0); break;  // to the top or bottom: the view stays
    }
}

void HexView::barValueChanged(int value) {
    // Every action has set the bar to the view's row already. A value set
    // without an action (the bar's "Scroll here") is none of the view's
    // scroll codes: the view stays where it is and the thumb goes back.
    const int row = std::clamp(position_.scrollRow, 0, largestScrollRow(shown_));
    if (settingBar_ || value == row) {
        return;
    }
    settingBar_ = true;
    bar_->setValue(row);
    settingBar_ = false;
}

void HexView::applyScroll(int code, int32_t thumb) {
    followLayout();
    if (applyScrollCode(position_, code, thumb, shown_)) {
        refresh();
    }
    // The bar shows the view's own row count, not where the action took it.
    settingBar_ = true;
    bar_->setSliderPosition(position_.scrollRow);
    settingBar_ = false;
}

void HexView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Alt (or the Windows key) without Ctrl makes a system key, not a
    // character; Ctrl with Alt is AltGr on some keyboards and types.
    const Qt::KeyboardModifiers held = event->modifiers();
    const bool systemKey =
        (held & (Qt::AltModifier | Qt::MetaModifier)) && !(held & Qt::ControlModifier);
    if (text.size() != 1 || systemKey) {
        QWidget::keyPressEvent(event);
        return;
    }
    const char16_t key = text.at(0).unicode();
    if (key == 0x1B) {
        close();
    } else if (key == '+' || key == '-') {
        followLayout();
        applyViewKey(position_, static_cast<char>(key), shown_);
        refresh();
    } else if (key == 'C') {
        editImage(clearChipBytes);
    } else if (key == 'F') {
        editImage(fillChipWords);
    }
}

void HexView::editImage(void (*edit)(MemoryImage&, const ImageLayout&)) {
    if (hooks_.editsAllowed && !hooks_.editsAllowed()) {
        return;
    }
    followLayout();
    edit(image_, shown_);
    refresh();
    if (hooks_.afterEdit) {
        hooks_.afterEdit();
    }
}

void HexView::closeEvent(QCloseEvent* event) {
    liveTimer_.stop();
    emit closed();
    event->accept();
}

}  // namespace burnet
