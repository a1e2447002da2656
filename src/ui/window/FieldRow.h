// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fuse row of a chip whose configuration word has other fields than the
// first chips' seven controls: a drop-down list for each field of several
// values (the oscillator), a small box with its name for each flag, four to
// a line. It sits where the first chips' controls sit, on the same red
// ground, and says which of its controls (by their place in the chip's
// profile) the person clicked.

#include <QWidget>
#include <functional>
#include <vector>

#include "chip/ChipProfile.h"
#include "platform/UserInterface.h"

class QAbstractButton;
class QComboBox;

namespace burnet {

class FieldRow final : public QWidget {
public:
    FieldRow(QWidget* parent, std::function<void(FuseControl)> clicked);

    // Makes the row's controls for the chip's configuration fields.
    void showFields(const ConfigWordFields& config);

    bool checked(FuseControl control) const;
    void setChecked(FuseControl control, bool checked);

    // The widget that shows a control: a flag's box, or the list of a
    // choice field; nullptr outside the chip's controls.
    QWidget* widgetOf(FuseControl control) const;
    QComboBox* listOf(FuseControl control) const;

    // Where the flags' names are drawn, the ink of each, in the row's
    // coordinates.
    std::vector<QRect> labelRects() const;

    // The row's lists and boxes in the order the keyboard visits them: the
    // fields' order, as they read from left to right.
    std::vector<QWidget*> focusOrder() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Label {
        QString text;
        QPoint at;  // top-left
    };

    std::function<void(FuseControl)> clicked_;
    ConfigWordFields config_{};
    std::vector<QComboBox*> lists_;        // by field; nullptr for a flag
    std::vector<QAbstractButton*> boxes_;  // by field; nullptr for a choice
    std::vector<Label> labels_;
};

}  // namespace burnet
