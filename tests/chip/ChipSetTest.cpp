// SPDX-License-Identifier: GPL-3.0-or-later
// The chip files as a set: the shipped chips first, a user's chip of a
// shipped name in its place and a new one after them, a file with a fault
// giving none of its chips, and a chip "like" another taking its values.

#include <gtest/gtest.h>

#include <string>

#include "chip/chipfile/ChipSet.h"
#include "chip/chipfile/LoadedChips.h"
#include "chip/families/ChipFamily.h"

namespace burnet {
namespace {

class ChipSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_.addFolder(shippedChipFolder(), false);
        ASSERT_TRUE(set_.faults().empty()) << set_.faults().front().text();
        shipped_ = set_.rows().size();
    }
    int indexOf(const std::string& shortName) const {
        for (size_t i = 0; i < set_.rows().size(); ++i) {
            if (shortName == set_.rows()[i].shortName) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    ChipSet set_;
    size_t shipped_ = 0;
};

TEST_F(ChipSetTest, AUserChipReplacesItsNamesakeInPlaceAndANewOneComesLast) {
    const int f84 = indexOf("16F84");
    ASSERT_GE(f84, 0);
    ASSERT_TRUE(
        set_.addText("[[chip]]\nname = \"PIC16F84\"\nlike = \"PIC16F84\"\n"
                     "program_words = 512\n\n"
                     "[[chip]]\nname = \"PIC16F84-Z\"\nlike = \"PIC16F84A\"\n"
                     "aliases = [\"zed\"]\n",
                     "mine.toml", true));
    ASSERT_EQ(set_.rows().size(), shipped_ + 1);
    EXPECT_EQ(indexOf("16F84"), f84);
    EXPECT_EQ(set_.rows()[static_cast<size_t>(f84)].codeWords, 512u);
    EXPECT_TRUE(set_.origins()[static_cast<size_t>(f84)].overrides);
    const DeviceEntry& added = set_.rows().back();
    EXPECT_STREQ(added.name, "PIC 16F84-Z");
    EXPECT_STREQ(added.facts->chip, "PIC16F84-Z");
    // Like the 16F84A: its device ID, its own waits and its family.
    EXPECT_EQ(added.caps.deviceId, 0x0560);
    EXPECT_EQ(added.facts->wordCycle.ms, 8);
    EXPECT_STREQ(added.family->name, "PIC16F8X");
    EXPECT_EQ(added.algorithm.erase, EraseKind::ProtectionErase);
    ASSERT_EQ(added.aliases.size(), 1u);
    EXPECT_STREQ(added.aliases[0], "zed");
    const ChipOrigin& origin = set_.origins().back();
    EXPECT_TRUE(origin.user);
    EXPECT_FALSE(origin.overrides);
    EXPECT_EQ(origin.file, "mine.toml");
}

TEST_F(ChipSetTest, AFileWithOneBadChipGivesNoneOfItsChips) {
    const DeviceTable before = set_.rows();
    EXPECT_FALSE(
        set_.addText("[[chip]]\nname = \"PIC16F84\"\nlike = \"PIC16F84\"\n"
                     "program_words = 512\n\n"
                     "[[chip]]\nname = \"PIC16F84-Z\"\nlike = \"PIC16F84A\"\n"
                     "fields = \"none\"\n",
                     "mine.toml", true));
    ASSERT_EQ(set_.rows().size(), before.size());
    EXPECT_EQ(set_.rows()[1].codeWords, before[1].codeWords);
    ASSERT_EQ(set_.faults().size(), 1u);
    EXPECT_EQ(set_.faults()[0].text(), "mine.toml:9: PIC16F84-Z: \"fields\" is not an array");
}

// A value taken from the chip named by "like" is wrong for this one: the
// fault stands on the "like" line of the file that has it.
TEST_F(ChipSetTest, AFaultInATakenValueStandsOnTheLikeLine) {
    EXPECT_FALSE(
        set_.addText("[[chip]]\nname = \"PIC16F83-Z\"\n\nlike = \"PIC16F84\"\ndata_cells = 128\n",
                     "mine.toml", true));
    ASSERT_EQ(set_.faults().size(), 1u);
    EXPECT_EQ(set_.faults()[0].text(),
              "mine.toml:4: PIC16F83-Z: the classic image holds up to 1024 program words and 64 "
              "data cells");
}

TEST_F(ChipSetTest, AShippedNameShippedTwiceAndControlCharactersAreFaults) {
    EXPECT_FALSE(
        set_.addText("[[chip]]\nname = \"PIC16F84\"\nlike = \"PIC16F84\"\n", "more.toml", false));
    EXPECT_FALSE(
        set_.addText("[[chip]]\nname = \"PIC16F84-Q\"\nlike = \"PIC16F84\"\n"
                     "family = \"\\u001b[2J\"\n",
                     "odd.toml", true));
    ASSERT_EQ(set_.faults().size(), 2u);
    EXPECT_EQ(set_.faults()[0].text(),
              "more.toml:1: a duplicate name: PIC16F84 is shipped in another file");
    EXPECT_EQ(set_.faults()[1].what.find('\x1b'), std::string::npos);
    EXPECT_EQ(set_.rows().size(), shipped_);
}

TEST(ChipSetFolders, AMissingShippedFolderIsAFaultAndAMissingUserFolderIsNot) {
    ChipSet set;
    set.addFolder("/nonexistent/burnet/chips", true);
    EXPECT_TRUE(set.faults().empty());
    set.addFolder("/nonexistent/burnet/chips", false);
    ASSERT_EQ(set.faults().size(), 1u);
    EXPECT_EQ(set.faults()[0].text(), "/nonexistent/burnet/chips: holds no chip files (*.toml)");
    EXPECT_TRUE(set.rows().empty());
}

}  // namespace
}  // namespace burnet
