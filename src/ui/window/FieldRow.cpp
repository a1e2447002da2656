// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/FieldRow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>

#include "ui/window/SmallCheckBox.h"

namespace burnet {

namespace {

const QColor kRedBrush(255, 32, 32);
const QColor kDropDownBlue(48, 48, 255);

// Places in the row (its top-left is the group box's): the list at the left,
// then the flags four to a line in two lines, the first below the logo's
// bottom edge (which reaches 6 pixels into the row), the second above the
// row's own.
constexpr int kListX = 5, kListY = 7, kListWidth = 92, kListHeight = 24;
constexpr int kFirstFlagX = 103, kFlagStep = 71, kFirstLineY = 7, kLineStep = 14;
constexpr int kFlagsPerLine = 4;
constexpr int kBoxSize = 12;
constexpr int kLabelGap = 15;  // from a box's left to its label's
constexpr int kLabelRise = 3;  // a label's top above its box's

}  // namespace

FieldRow::FieldRow(QWidget* parent, std::function<void(FuseControl)> clicked)
    : QWidget(parent), clicked_(std::move(clicked)) {}

void FieldRow::showFields(const ConfigWordFields& config) {
    for (QComboBox* list : lists_) {
        delete list;
    }
    for (QAbstractButton* box : boxes_) {
        delete box;
    }
    lists_.assign(config.fields.size(), nullptr);
    boxes_.assign(config.fields.size(), nullptr);
    labels_.clear();
    config_ = config;

    int flag = 0;
    for (size_t f = 0; f < config.fields.size(); ++f) {
        const ConfigField& field = config.fields[f];
        if (field.isChoice()) {
            auto* list = new QComboBox(this);
            list->setObjectName(QString("field-") + field.key);
            for (const FieldValue& value : field.values) {
                list->addItem(value.name);
            }
            list->setGeometry(kListX, kListY, kListWidth, kListHeight);
            list->setFocusPolicy(Qt::StrongFocus);
            QPalette dropDown = list->view()->palette();
            for (auto role : {QPalette::Base, QPalette::Window}) {
                dropDown.setColor(role, kDropDownBlue);
            }
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
                dropDown.setColor(role, Qt::white);
            }
            list->view()->setPalette(dropDown);
            list->show();
            connect(list, &QComboBox::activated, this, [this, f](int index) {
                for (size_t i = 0; i < config_.controls.size(); ++i) {
                    if (config_.controls[i].field == f && config_.controls[i].value == index) {
                        clicked_(static_cast<FuseControl>(i));
                    }
                }
            });
            lists_[f] = list;
            continue;
        }
        auto* box = new SmallCheckBox(this);
        box->setObjectName(QString("field-") + field.key);
        const int x = kFirstFlagX + kFlagStep * (flag % kFlagsPerLine);
        const int y = kFirstLineY + kLineStep * (flag / kFlagsPerLine) + kLabelRise;
        box->setGeometry(x, y, kBoxSize, kBoxSize);
        box->setFocusPolicy(Qt::StrongFocus);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, kRedBrush);
        palette.setColor(QPalette::Button, kRedBrush);
        box->setPalette(palette);
        box->setAutoFillBackground(true);
        box->show();
        labels_.push_back({field.name, QPoint(x + kLabelGap, y - kLabelRise)});
        connect(box, &QAbstractButton::clicked, this, [this, f] {
            for (size_t i = 0; i < config_.controls.size(); ++i) {
                if (config_.controls[i].field == f) {
                    clicked_(static_cast<FuseControl>(i));
                }
            }
        });
        boxes_[f] = box;
        ++flag;
    }
    update();
}

bool FieldRow::checked(FuseControl control) const {
    if (control < 0 || static_cast<size_t>(control) >= config_.controls.size()) {
        return false;
    }
    const FieldControl& c = config_.controls[static_cast<size_t>(control)];
    if (QComboBox* list = lists_[c.field]) {
        return list->currentIndex() == c.value;
    }
    return boxes_[c.field]->isChecked();
}

void FieldRow::setChecked(FuseControl control, bool checked) {
    if (control < 0 || static_cast<size_t>(control) >= config_.controls.size()) {
        return;
    }
    const FieldControl& c = config_.controls[static_cast<size_t>(control)];
    if (QComboBox* list = lists_[c.field]) {
        // A list shows one value: the one marked; the others' clearing is implied.
        if (checked) {
            list->setCurrentIndex(c.value);
        }
        return;
    }
    boxes_[c.field]->setChecked(checked);
}

QWidget* FieldRow::widgetOf(FuseControl control) const {
    if (control < 0 || static_cast<size_t>(control) >= config_.controls.size()) {
        return nullptr;
    }
    const FieldControl& c = config_.controls[static_cast<size_t>(control)];
    if (lists_[c.field] != nullptr) {
        return lists_[c.field];
    }
    return boxes_[c.field];
}

std::vector<QRect> FieldRow::labelRects() const {
    const QFontMetrics metrics(font());
    std::vector<QRect> rects;
    for (const Label& label : labels_) {
        rects.push_back(metrics.tightBoundingRect(label.text)
                            .translated(label.at.x(), label.at.y() + metrics.ascent()));
    }
    return rects;
}

std::vector<QWidget*> FieldRow::focusOrder() const {
    std::vector<QWidget*> order;
    for (size_t f = 0; f < lists_.size(); ++f) {
        order.push_back(lists_[f] != nullptr ? static_cast<QWidget*>(lists_[f]) : boxes_[f]);
    }
    return order;
}

QComboBox* FieldRow::listOf(FuseControl control) const {
    return qobject_cast<QComboBox*>(widgetOf(control));
}

void FieldRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    const QFontMetrics metrics(font());
    for (const Label& label : labels_) {
        p.drawText(label.at.x(), label.at.y() + metrics.ascent(), label.text);
    }
}

}  // namespace burnet
