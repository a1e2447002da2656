// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/FieldRow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <algorithm>

#include "chip/ConfigWordRules.h"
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
constexpr int kLeftLists = 2;     // one above the other at the left
constexpr int kFlagsWidth = 288;  // from the first flag to the row's right edge
constexpr int kBoxSize = 12;
constexpr int kLabelGap = 15;  // from a box's left to its label's
constexpr int kLabelRise = 3;  // a label's top above its box's

}  // namespace

FieldRow::FieldRow(QWidget* parent, std::function<void(FuseControl)> clicked)
    : QWidget(parent), clicked_(std::move(clicked)) {}

void FieldRow::showFields(const ConfigWordFields& config, std::span<const ChipConfigWord> later) {
    for (QComboBox* list : lists_) {
        delete list;
    }
    for (QAbstractButton* box : boxes_) {
        delete box;
    }
    for (LaterWord& word : later_) {
        for (QComboBox* list : word.lists) {
            delete list;
        }
        for (QAbstractButton* box : word.boxes) {
            delete box;
        }
    }
    later_.clear();
    lists_.assign(config.fields.size(), nullptr);
    boxes_.assign(config.fields.size(), nullptr);
    labels_.clear();
    config_ = config;

    // Two lists fit at the left; a third list, and a later word's, takes two
    // places among the flags.
    int choices = 0;
    int flags = 0;
    for (const ConfigField& field : config.fields) {
        choices += field.isChoice() ? 1 : 0;
        flags += field.isChoice() ? (choices > kLeftLists ? 2 : 0) : 1;
    }
    for (const ChipConfigWord& word : later) {
        for (const ConfigField& field : word.fields.fields) {
            flags += field.isChoice() ? 2 : 1;
        }
    }
    // Four flags to a line in two lines; more share the two lines closer.
    const int perLine = std::max(kFlagsPerLine, (flags + 1) / 2);
    const int step = perLine == kFlagsPerLine ? kFlagStep : kFlagsWidth / perLine;
    auto placeAt = [&](int place) {
        return QPoint(kFirstFlagX + step * (place % perLine),
                      kFirstLineY + kLineStep * (place / perLine) + kLabelRise);
    };
    int flag = 0;
    int placed = 0;  // lists so far
    // A list among the flags: two places of one line, within the line's
    // height below the line above.
    auto listAmongFlags = [&] {
        if (flag % perLine == perLine - 1) {
            ++flag;
        }
        const QPoint at = placeAt(flag);
        flag += 2;
        return QRect(at.x(), at.y() - 1, 2 * step - 4, kLineStep - 1);
    };
    for (size_t f = 0; f < config.fields.size(); ++f) {
        const ConfigField& field = config.fields[f];
        if (field.isChoice()) {
            // Two lists (the oscillator and the brown-out reset) share the
            // place of one, one above the other.
            const int height = choices > 1 ? kLineStep + 1 : kListHeight;
            const int y = choices > 1 ? kFirstLineY + (kLineStep + 1) * placed : kListY;
            const QRect where =
                placed < kLeftLists ? QRect(kListX, y, kListWidth, height) : listAmongFlags();
            ++placed;
            auto* list = new QComboBox(this);
            list->setObjectName(QString("field-") + field.key);
            for (const FieldValue& value : field.values) {
                list->addItem(value.name);
            }
            list->setGeometry(where);
            list->setFocusPolicy(Qt::StrongFocus);
            paintDropDown(list);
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
        const QPoint at = placeAt(flag);
        QAbstractButton* box = makeBox(field, at);
        labels_.push_back({field.name, QPoint(at.x() + kLabelGap, at.y() - kLabelRise)});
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
    for (size_t w = 0; w < later.size(); ++w) {
        LaterWord& word = later_.emplace_back();
        word.config = later[w].fields;
        word.lists.assign(word.config.fields.size(), nullptr);
        word.boxes.assign(word.config.fields.size(), nullptr);
        const size_t index = w + 1;
        for (size_t f = 0; f < word.config.fields.size(); ++f) {
            const ConfigField& field = word.config.fields[f];
            if (field.isChoice()) {
                auto* list = new QComboBox(this);
                list->setObjectName(QString("field-") + field.key);
                for (const FieldValue& value : field.values) {
                    list->addItem(value.name);
                }
                list->setGeometry(listAmongFlags());
                list->setFocusPolicy(Qt::StrongFocus);
                paintDropDown(list);
                list->show();
                connect(list, &QComboBox::activated, this, [this, index, f](int value) {
                    const ConfigWordFields& c = later_[index - 1].config;
                    for (size_t i = 0; i < c.controls.size(); ++i) {
                        if (c.controls[i].field == f && c.controls[i].value == value &&
                            laterClicked_) {
                            laterClicked_(index, static_cast<FuseControl>(i), true);
                        }
                    }
                });
                word.lists[f] = list;
                continue;
            }
            const QPoint at = placeAt(flag);
            QAbstractButton* box = makeBox(field, at);
            labels_.push_back({field.name, QPoint(at.x() + kLabelGap, at.y() - kLabelRise)});
            connect(box, &QAbstractButton::clicked, this, [this, index, f, box] {
                const ConfigWordFields& c = later_[index - 1].config;
                for (size_t i = 0; i < c.controls.size(); ++i) {
                    if (c.controls[i].field == f && laterClicked_) {
                        laterClicked_(index, static_cast<FuseControl>(i), box->isChecked());
                    }
                }
            });
            word.boxes[f] = box;
            ++flag;
        }
    }
    calibration_.at = QPoint(kFirstFlagX + step * (flag % perLine) + 2,
                             kFirstLineY + kLineStep * (flag / perLine));
    update();
}

QAbstractButton* FieldRow::makeBox(const ConfigField& field, QPoint at) {
    auto* box = new SmallCheckBox(this);
    box->setObjectName(QString("field-") + field.key);
    box->setGeometry(at.x(), at.y(), kBoxSize, kBoxSize);
    box->setFocusPolicy(Qt::StrongFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, kRedBrush);
    palette.setColor(QPalette::Button, kRedBrush);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    box->show();
    return box;
}

void FieldRow::paintDropDown(QComboBox* list) {
    QPalette dropDown = list->view()->palette();
    for (auto role : {QPalette::Base, QPalette::Window}) {
        dropDown.setColor(role, kDropDownBlue);
    }
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        dropDown.setColor(role, Qt::white);
    }
    list->view()->setPalette(dropDown);
}

void FieldRow::showLaterWord(size_t word, uint16_t value) {
    if (word == 0 || word > later_.size()) {
        return;
    }
    const LaterWord& shown = later_[word - 1];
    for (size_t i = 0; i < shown.config.controls.size(); ++i) {
        const FieldControl& c = shown.config.controls[i];
        const bool on = controlShownChecked(shown.config, value, static_cast<FuseControl>(i));
        if (QComboBox* list = shown.lists[c.field]) {
            if (on) {
                list->setCurrentIndex(c.value);
            }
        } else if (QAbstractButton* box = shown.boxes[c.field]) {
            box->setChecked(on);
        }
    }
}

void FieldRow::setCalibrationText(const QString& text) {
    calibration_.text = text;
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
    for (const LaterWord& word : later_) {
        for (size_t f = 0; f < word.lists.size(); ++f) {
            order.push_back(word.lists[f] != nullptr ? static_cast<QWidget*>(word.lists[f])
                                                     : word.boxes[f]);
        }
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
    if (!calibration_.text.isEmpty()) {
        p.drawText(calibration_.at.x(), calibration_.at.y() + metrics.ascent(), calibration_.text);
    }
}

}  // namespace burnet
