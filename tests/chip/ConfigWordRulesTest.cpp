// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration word and its seven controls: how the word is normalised
// for each device, what each control shows, what each click changes, and the
// order in which the controls are set.

#include <gtest/gtest.h>

#include "chip/ConfigWordControls.h"
#include "chip/ConfigWordRules.h"
#include "chip/MemoryImage.h"
#include "chip/profiles/Pic16F8x.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

constexpr FuseControl kAll[] = {f8x::LP, f8x::XT, f8x::HS, f8x::RC, f8x::PWRTE, f8x::WDTE, f8x::CP};
constexpr int kC84 = 0;
constexpr int kF84 = 1;

ConfigWord wordOf(uint16_t value) {
    return ConfigWord{static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
}

class ConfigWordControls : public ::testing::Test {
protected:
    MemoryImage image;
    test::ScriptedUi ui;

    void start(int device, uint16_t word) {
        ui.device = device;
        storeConfigWord(image, wordOf(word));
        syncConfigWord(image, ui);
    }
    // The user clicks a control; a box has toggled before the rule runs.
    void click(FuseControl control) {
        if (!isRadio(control)) {
            ui.fuses[control] = !ui.fuses[control];
        }
        ui.calls.clear();
        fuseClicked(image, ui, control);
    }
    uint16_t word() const { return readConfigWord(image).value(); }
    std::string shown() {
        std::string text;
        for (const FuseControl c : kAll) {
            if (ui.fuses[c]) {
                text += std::string(text.empty() ? "" : " ") + test::fuseName(c);
            }
        }
        return text;
    }
};

TEST_F(ConfigWordControls, WordsAndControlsAsTheDevicesShowThem) {
    enum Action { Sync, ClickCp, ClickRc, ToC84 };
    const struct {
        int device;
        uint16_t before;
        Action action;
        uint16_t after;
        const char* shown;  // the checked controls
    } cases[] = {
        {kC84, 0x0000, Sync, 0x3FE0, "LP CP"},
        {kF84, 0x0000, Sync, 0x0000, "LP PWRTE CP"},
        {kF84, 0x0000, ClickCp, 0x3FF0, "LP PWRTE"},
        {kF84, 0x3FFF, ClickCp, 0x000F, "RC WDTE CP"},
        {kC84, 0x3FE0, ClickCp, 0x3FF0, "LP"},
        {kF84, 0x000F, ToC84, 0x3FEF, "RC PWRTE WDTE CP"},
        {kF84, 0x000F, Sync, 0x000F, "RC WDTE CP"},
        {kF84, 0x2A55, Sync, 0x3FF5, "XT PWRTE WDTE"},
        {2, 0x2A55, Sync, 0x3FF5, "XT PWRTE WDTE"},
        {kC84, 0x2A55, Sync, 0x3FF5, "XT WDTE"},
        {kF84, 0x3FF0, ClickRc, 0x3FF3, "RC PWRTE"},
        {kC84, 0x0001, ClickRc, 0x3FE3, "RC CP"},
    };
    for (const auto& c : cases) {
        start(c.device, c.before);
        switch (c.action) {
            case Sync: break;
            case ClickCp: click(f8x::CP); break;
            case ClickRc: click(f8x::RC); break;
            case ToC84:
                ui.device = kC84;
                syncConfigWord(image, ui);
                break;
        }
        EXPECT_EQ(word(), c.after) << std::hex << c.before << " on device " << c.device;
        EXPECT_EQ(shown(), c.shown) << std::hex << c.before << " on device " << c.device;
    }
}

TEST_F(ConfigWordControls, SyncSetsTheBoxesThenTheRadios) {
    start(kF84, 0x3FF6);
    EXPECT_EQ(ui.calls,
              (std::vector<std::string>{"fuse CP uncheck", "fuse PWRTE check", "fuse WDTE check",
                                        "fuse LP uncheck", "fuse XT uncheck", "fuse HS check",
                                        "fuse RC uncheck"}));
}

TEST_F(ConfigWordControls, RadioClickMarksItselfBeforeTheWordChanges) {
    start(kF84, 0x3FF0);
    click(f8x::HS);
    const std::vector<std::string> marks(ui.calls.begin(), ui.calls.begin() + 4);
    EXPECT_EQ(marks, (std::vector<std::string>{"fuse LP uncheck", "fuse XT uncheck",
                                               "fuse HS check", "fuse RC uncheck"}));
    EXPECT_EQ(ui.calls.size(), 11u);  // then the seven of the sync
    EXPECT_EQ(word(), 0x3FF2);
}

// Every word on every device: normalising keeps the fuse bits, settles at
// once, and leaves the protection field whole.
TEST(ConfigWordRules, NormalisingKeepsBitsZeroToFourAndSettles) {
    for (const int device : {-1, 0, 1, 2}) {
        for (unsigned high = 0; high < 256; high += 0x15) {
            for (unsigned low = 0; low < 256; ++low) {
                const ConfigWord in{static_cast<uint8_t>(high), static_cast<uint8_t>(low)};
                const ConfigWord out = normaliseConfigWord(device, in);
                ASSERT_EQ(out.low & 0x1F, low & 0x1F);
                ASSERT_EQ(normaliseConfigWord(device, out), out);
                if (device == 0) {
                    ASSERT_EQ(out.value() & 0x3FE0, 0x3FE0);
                } else {
                    ASSERT_EQ(out.value() & 0x3FF0, (low & 0x10) ? 0x3FF0 : 0x0000);
                }
                ASSERT_EQ(out.value() & ~0x3FFF, 0);
            }
        }
    }
}

// A click turns its own feature on or off as the box now shows, whatever the
// device's polarity, and changes no other control.
TEST(ConfigWordRules, EachClickChangesOnlyItsOwnControl) {
    for (const int device : {-1, 0, 1, 2}) {
        for (unsigned low = 0; low < 256; ++low) {
            const ConfigWord before =
                normaliseConfigWord(device, {0x3F, static_cast<uint8_t>(low)});
            for (const FuseControl control : kAll) {
                for (const bool checked : {false, true}) {
                    const ConfigWord after = normaliseConfigWord(
                        device, applyFuseClick(device, before, control, checked));
                    ASSERT_EQ(after.high, normaliseConfigWord(device, after).high);
                    for (const FuseControl other : kAll) {
                        const bool was = fuseShownChecked(device, before.low, other);
                        const bool now = fuseShownChecked(device, after.low, other);
                        if (other == control) {
                            ASSERT_EQ(now, isRadio(control) ? true : checked)
                                << test::fuseName(control) << " device " << device << " low "
                                << low;
                        } else if (!(isRadio(control) && isRadio(other))) {
                            ASSERT_EQ(now, was) << test::fuseName(control) << " changed "
                                                << test::fuseName(other) << " device " << device;
                        } else {
                            ASSERT_FALSE(now);
                        }
                    }
                }
            }
        }
    }
}

TEST(ConfigWordRules, ClicksChangeTheLowByteAsTheControlsSay) {
    const ConfigWord w{0x3F, 0xFF};
    const ConfigWord z{0x00, 0x00};
    EXPECT_EQ(clickLP(w).low, 0xFC);
    EXPECT_EQ(clickXT(w).low, 0xFD);
    EXPECT_EQ(clickHS(w).low, 0xFE);
    EXPECT_EQ(clickRC(z).low, 0x03);
    EXPECT_EQ(clickWDTE(w, false).low, 0xFB);
    EXPECT_EQ(clickWDTE(z, true).low, 0x04);
    EXPECT_EQ(clickPWRTE(kC84, z, true).low, 0x08);
    EXPECT_EQ(clickPWRTE(kC84, w, false).low, 0xF7);
    EXPECT_EQ(clickPWRTE(kF84, w, true).low, 0xF7);
    EXPECT_EQ(clickPWRTE(kF84, z, false).low, 0x08);
    EXPECT_EQ(clickCP(kC84, w, true).low, 0xEF);
    EXPECT_EQ(clickCP(kC84, z, false).low, 0x10);
    EXPECT_EQ(clickCP(kF84, w, true).low, 0x0F);
    EXPECT_EQ(clickCP(kF84, z, false).low, 0xF0);
    for (const auto& word : {w, z}) {
        EXPECT_EQ(clickCP(kF84, word, true).high, word.high);  // the sync rebuilds it
    }
}

}  // namespace
}  // namespace burnet
