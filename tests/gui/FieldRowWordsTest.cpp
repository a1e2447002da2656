// SPDX-License-Identifier: GPL-3.0-or-later
// The field row of a chip of two configuration words: the second word's
// controls after the first's, inside the row, each click named with its
// word, and the row showing a value of the second word.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>
#include <fstream>
#include <sstream>

#include "chip/ConfigWordRules.h"
#include "chip/chipfile/ChipSet.h"
#include "chip/chipfile/LoadedChips.h"
#include "ui/window/FieldRow.h"

namespace burnet::test {
namespace {

const DeviceEntry* twoWordChip(ChipSet& set) {
    std::ifstream in(std::string(BURNET_SUPPORT_FIXTURES) + "/chips/two-words.toml");
    std::stringstream text;
    text << in.rdbuf();
    set.addFolder(shippedChipFolder(), false);
    if (!set.addText(text.str(), "two-words.toml", true)) {
        return nullptr;
    }
    for (const DeviceEntry& row : set.rows()) {
        if (std::string(row.shortName) == "16F628A-W") {
            return &row;
        }
    }
    return nullptr;
}

TEST(FieldRowOfTwoWords, TheSecondWordsControlsFollowTheFirstsInsideTheRow) {
    ChipSet set;
    const DeviceEntry* row = twoWordChip(set);
    ASSERT_NE(row, nullptr);
    QWidget parent;
    std::vector<FuseControl> firstClicks;
    FieldRow fields(&parent, [&](FuseControl c) { firstClicks.push_back(c); });
    fields.setGeometry(3, 43, 391, 37);
    struct Click {
        size_t word;
        FuseControl control;
        bool checked;
    };
    std::vector<Click> clicks;
    fields.setLaterClicked([&](size_t word, FuseControl c, bool checked) {
        clicks.push_back({word, c, checked});
    });
    fields.showFields(row->config, row->configWords.subspan(1));
    parent.show();
    ASSERT_EQ(fields.laterWords(), 1u);

    auto* ieso = fields.findChild<QAbstractButton*>("field-ieso");
    auto* fcmen = fields.findChild<QAbstractButton*>("field-fcmen");
    ASSERT_NE(ieso, nullptr);
    ASSERT_NE(fcmen, nullptr);
    // Every control and label lies within the row, none over another.
    const std::vector<QWidget*> order = fields.focusOrder();
    EXPECT_EQ(order.size(), row->config.fields.size() + 2);
    EXPECT_EQ(order.back(), ieso);
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_TRUE(fields.rect().contains(order[i]->geometry()))
            << order[i]->objectName().toStdString();
        for (size_t j = i + 1; j < order.size(); ++j) {
            EXPECT_FALSE(order[i]->geometry().intersects(order[j]->geometry()))
                << order[i]->objectName().toStdString() << " "
                << order[j]->objectName().toStdString();
        }
    }
    for (const QRect& label : fields.labelRects()) {
        EXPECT_TRUE(fields.rect().contains(label)) << label.x();
    }

    // The value shown, then a click: named with its word and the box's state.
    fields.showLaterWord(1, 0x3FFD);
    EXPECT_TRUE(fcmen->isChecked());
    EXPECT_FALSE(ieso->isChecked());
    QTest::mouseClick(ieso, Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].word, 1u);
    EXPECT_TRUE(clicks[0].checked);
    const ConfigWordFields& second = row->configWords[1].fields;
    EXPECT_EQ(applyControl(second, 0x3FFD, clicks[0].control, clicks[0].checked), 0x3FFF);
    EXPECT_TRUE(firstClicks.empty());
}

}  // namespace
}  // namespace burnet::test
