// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's logo, 293 x 49 pixels in 256 colours: a flower head of
// great burnet beside a DIP chip, the program's name and the chips of the
// device table; or the desktop icon, the logo's flower head growing out of
// its chip on a square tile. The build draws both.
//
//   burnet-make-logo logo.png
//   burnet-make-logo --icon 256 burnet.png
//   burnet-make-logo --subtitle          (prints the logo's line of chips)

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chip/ChipNames.h"

namespace {

void drawChip(QPainter& p, QRectF body) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 205));
    const int pins = 9;
    const qreal step = body.width() / pins;
    for (int i = 0; i < pins; ++i) {
        const qreal x = body.left() + step * i + step * 0.3;
        p.drawRect(QRectF(x, body.top() - 4, step * 0.4, 4));
        p.drawRect(QRectF(x, body.bottom(), step * 0.4, 4));
    }
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, QColor(70, 70, 78));
    shade.setColorAt(1, QColor(25, 25, 30));
    p.setBrush(shade);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(QColor(110, 110, 120));
    p.drawEllipse(QPointF(body.left() + 5, body.center().y()), 2.5, 2.5);
    QFont small("DejaVu Sans");
    small.setPixelSize(8);
    small.setBold(true);
    p.setFont(small);
    p.setPen(QColor(220, 220, 225));
    p.drawText(body.adjusted(9, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, "16F84");
}

void drawFlowerHead(QPainter& p, QPointF centre) {
    // The stem, then the oval head made of small dark-red florets.
    p.setPen(QPen(QColor(60, 110, 40), 2));
    p.drawLine(centre + QPointF(0, 8), centre + QPointF(-3, 22));
    p.setPen(Qt::NoPen);
    QRadialGradient glow(centre, 12);
    glow.setColorAt(0, QColor(170, 30, 50));
    glow.setColorAt(1, QColor(100, 10, 30));
    p.setBrush(glow);
    p.drawEllipse(centre, 6.5, 10);
    p.setBrush(QColor(200, 60, 80));
    for (int row = -3; row <= 3; ++row) {
        for (int col = -1; col <= 1; ++col) {
            p.drawEllipse(centre + QPointF(col * 3.2 + (row % 2) * 1.5, row * 2.8), 0.9, 0.9);
        }
    }
}

std::string subtitle() {
    return "PIC " +
           burnet::chipList(burnet::servedDevices(), burnet::ChipNameForm::Short, " \u00b7 ",
                            " \u00b7 ") +
           " programmer";
}

// The line of chips under the name, in the largest of 9 to 7 pixels that
// fits; on two lines when even 7 pixels do not.
void drawSubtitle(QPainter& p, const QRectF& band) {
    const QString text = QString::fromStdString(subtitle());
    QFont line("DejaVu Sans");
    for (int pixels = 9; pixels >= 7; --pixels) {
        line.setPixelSize(pixels);
        if (QFontMetricsF(line).horizontalAdvance(text) <= band.width()) {
            p.setFont(line);
            p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, text);
            return;
        }
    }
    line.setPixelSize(7);
    p.setFont(line);
    const QRectF twoLines(band.left(), band.bottom() - 17, band.width(), 17);
    p.drawText(twoLines, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, text);
}

QImage drawLogo() {
    QImage image(293, 49, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    p.fillRect(image.rect(), QColor(246, 238, 218));
    p.setPen(QColor(120, 30, 45));
    p.drawRect(QRectF(0.5, 0.5, 292, 48));

    drawFlowerHead(p, QPointF(16, 18));
    drawChip(p, QRectF(30, 15, 52, 19));

    QFont title("DejaVu Serif");
    title.setPixelSize(27);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(90, 60, 40, 90));
    p.drawText(QRectF(93, 2, 200, 34), Qt::AlignLeft | Qt::AlignVCenter, "Burnet 84");
    p.setPen(QColor(130, 20, 40));
    p.drawText(QRectF(92, 1, 200, 34), Qt::AlignLeft | Qt::AlignVCenter, "Burnet 84");

    p.setPen(QColor(60, 60, 70));
    drawSubtitle(p, QRectF(93, 33, 198, 12));
    p.end();
    return image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
}

// The icon is drawn on a 64-unit tile and scaled to the size asked for.
QImage drawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 64.0, size / 64.0);

    p.setPen(QPen(QColor(120, 30, 45), 1.5));
    p.setBrush(QColor(246, 238, 218));
    p.drawRoundedRect(QRectF(1.5, 1.5, 61, 61), 9, 9);

    p.save();
    p.translate(32, 21);
    p.scale(1.45, 1.45);
    drawFlowerHead(p, QPointF(0, 0));
    p.restore();
    drawChip(p, QRectF(7, 39, 50, 17));
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--subtitle") == 0) {
        std::printf("%s\n", subtitle().c_str());
        return 0;
    }
    const bool icon = argc == 4 && std::strcmp(argv[1], "--icon") == 0;
    const int size = icon ? std::atoi(argv[2]) : 0;
    if (!(argc == 2 || (icon && size >= 16 && size <= 1024))) {
        std::fprintf(stderr,
                     "usage: burnet-make-logo OUTPUT.png\n"
                     "       burnet-make-logo --icon SIZE OUTPUT.png   (SIZE 16 to 1024)\n"
                     "       burnet-make-logo --subtitle\n");
        return 2;
    }
    const char* output = argv[argc - 1];
    QGuiApplication app(argc, argv);
    const QImage image = icon ? drawIcon(size) : drawLogo();
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "burnet-make-logo: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
