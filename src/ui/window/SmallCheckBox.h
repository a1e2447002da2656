// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A check box without text that draws itself whole at its own size: the
// window's boxes are 12 x 12 pixels, smaller than most styles' indicators,
// which would be cut off at the box's edges.

#include <QCheckBox>

namespace burnet {

class SmallCheckBox final : public QCheckBox {
public:
    explicit SmallCheckBox(QWidget* parent) : QCheckBox(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole box takes the click.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace burnet
