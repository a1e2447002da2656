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
#include <span>
#include <vector>

#include "chip/ChipProfile.h"
#include "platform/UserInterface.h"

class QAbstractButton;
class QComboBox;

namespace burnet {

class FieldRow final : public QWidget {
public:
    FieldRow(QWidget* parent, std::function<void(FuseControl)> clicked);

    // Makes the row's controls for the chip's configuration fields: the
    // first word's, then those of its later words (the second word of a chip
    // of two), whose lists take two places among the flags.
    void showFields(const ConfigWordFields& config, std::span<const ChipConfigWord> later = {});

    // A click on a later word's control: the word (1 for the second), the
    // control by its place in that word's controls, the box's new state.
    using LaterClick = std::function<void(size_t word, FuseControl control, bool checked)>;
    void setLaterClicked(LaterClick clicked) { laterClicked_ = std::move(clicked); }
    // Shows a later word's value in its controls (word 1 for the second).
    void showLaterWord(size_t word, uint16_t value);
    size_t laterWords() const { return later_.size(); }

    bool checked(FuseControl control) const;
    void setChecked(FuseControl control, bool checked);

    // The widget that shows a control: a flag's box, or the list of a
    // choice field; nullptr outside the chip's controls.
    QWidget* widgetOf(FuseControl control) const;
    QComboBox* listOf(FuseControl control) const;

    // The chip's factory calibration as last read ("OSCCAL 0x3468 BG
    // 0x1000"), shown read-only after the flags; empty: none.
    void setCalibrationText(const QString& text);
    QString calibrationText() const { return calibration_.text; }

    // Where the flags' names are drawn, the ink of each, in the row's
    // coordinates.
    std::vector<QRect> labelRects() const;

    // The row's lists and boxes in the order the keyboard visits them: the
    // fields' order, as they read from left to right.
    std::vector<QWidget*> focusOrder() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* makeBox(const ConfigField& field, QPoint at);
    static void paintDropDown(QComboBox* list);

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
    Label calibration_;  // at the first place no flag takes
    // A later word's fields and their controls, by field; nullptr where
    // the field is of the other kind.
    struct LaterWord {
        ConfigWordFields config;
        std::vector<QComboBox*> lists;
        std::vector<QAbstractButton*> boxes;
    };
    std::vector<LaterWord> later_;
    LaterClick laterClicked_;
};

}  // namespace burnet
