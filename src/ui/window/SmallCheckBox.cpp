// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/SmallCheckBox.h"

#include <QPainter>
#include <QPainterPath>

namespace burnet {

void SmallCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect box = rect();
    const bool enabled = isEnabled();
    // A sunken frame, dark at the top and left, and a dark line all round
    // inside it, so that the box reads on any ground.
    p.fillRect(box, QColor(255, 255, 255));
    p.fillRect(QRect(box.left(), box.top(), box.width() - 1, 1), QColor(128, 128, 128));
    p.fillRect(QRect(box.left(), box.top(), 1, box.height() - 1), QColor(128, 128, 128));
    const QRect inner = box.adjusted(1, 1, -1, -1);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(enabled ? QColor(255, 255, 255) : QColor(192, 192, 192));
    p.drawRect(inner.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        // The keyboard's place: the box's outer frame drawn dark all round.
        p.setPen(QColor(0, 0, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    if (!isChecked()) {
        return;
    }
    // The mark: a tick across the inside, two pixels wide.
    const QRectF inside = QRectF(inner).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath tick;
    tick.moveTo(inside.left(), inside.top() + inside.height() * 0.45);
    tick.lineTo(inside.left() + inside.width() * 0.4, inside.bottom() - inside.height() * 0.1);
    tick.lineTo(inside.right(), inside.top());
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(enabled ? QColor(0, 0, 0) : QColor(128, 128, 128), 2.0, Qt::SolidLine,
                  Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(tick);
}

}  // namespace burnet
