// SPDX-License-Identifier: GPL-3.0-or-later
// Chips of two configuration words and a configuration memory of their own
// base, as chip files give them: every word with its address, bits, fields
// and controls, the one-word form unchanged, and each fault of the new keys
// with its line.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "chip/chipfile/ChipSet.h"
#include "chip/chipfile/LoadedChips.h"

namespace burnet {
namespace {

std::string twoWordChips() {
    std::ifstream in(std::string(BURNET_SUPPORT_FIXTURES) + "/chips/two-words.toml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fields the 16F628A's protection and low-voltage bits need.
const std::string kProtectionFields =
    "fields = [{ name = \"CP\", key = \"cp\", meaning = \"c\", mask = 0x2000, on = 0 }, "
    "{ name = \"CPD\", key = \"cpd\", meaning = \"d\", mask = 0x0100, on = 0 }, "
    "{ name = \"LVP\", key = \"lvp\", meaning = \"l\", mask = 0x0080, on = 0x0080 }]";

class ConfigWordsFile : public ::testing::Test {
protected:
    void SetUp() override {
        set_.addFolder(shippedChipFolder(), false);
        ASSERT_TRUE(set_.faults().empty()) << set_.faults().front().text();
    }
    const DeviceEntry* row(const std::string& shortName) const {
        for (const DeviceEntry& r : set_.rows()) {
            if (shortName == r.shortName) {
                return &r;
            }
        }
        return nullptr;
    }
    ChipSet set_;
};

TEST_F(ConfigWordsFile, EveryWordComesWithItsAddressBitsFieldsAndControls) {
    ASSERT_TRUE(set_.addText(twoWordChips(), "two.toml", true)) << set_.faults().front().text();
    const DeviceEntry* v = row("16F628A-V");
    const DeviceEntry* w = row("16F628A-W");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(w, nullptr);
    for (const DeviceEntry* r : {v, w}) {
        const uint32_t base = r == v ? 0x2000 : 0x8000;
        SCOPED_TRACE(r->shortName);
        ASSERT_EQ(r->configWords.size(), 2u);
        EXPECT_EQ(r->configWords[0].address, base + 7);
        EXPECT_EQ(r->configWords[1].address, base + 8);
        EXPECT_EQ(r->configWords[0].implemented, 0x21FF);
        EXPECT_EQ(r->configWords[1].implemented, 0x0003);
        // The first word is the one the rest of the program has always read.
        EXPECT_EQ(r->caps.configImplemented, 0x21FF);
        EXPECT_EQ(r->config.fields.data(), r->configWords[0].fields.fields.data());
        const ConfigWordFields& second = r->configWords[1].fields;
        ASSERT_EQ(second.fields.size(), 2u);
        EXPECT_STREQ(second.fields[1].key, "ieso");
        ASSERT_EQ(second.controls.size(), 2u);
        EXPECT_EQ(second.controls[1].field, 1);
        ASSERT_EQ(second.syncOrder.size(), 2u);
        EXPECT_EQ(second.syncOrder[0], 1);
        EXPECT_EQ(r->layout.configBase, base);
        EXPECT_EQ(r->layout.configOffset(base + 8), r->layout.configArea + 16);
        EXPECT_EQ(r->layout.deviceIdAddress, base + 6);
    }
    EXPECT_EQ(v->layout.cellBase, 0x2100u);
    EXPECT_EQ(w->layout.cellBase, 0xF000u);
    // A shipped chip of one word lists that word alone, where it always was.
    const DeviceEntry* f628a = row("16F628A");
    ASSERT_NE(f628a, nullptr);
    ASSERT_EQ(f628a->configWords.size(), 1u);
    EXPECT_EQ(f628a->configWords[0].address, 0x2007u);
    EXPECT_EQ(f628a->layout, packedLayout(2048, 128));
}

TEST_F(ConfigWordsFile, AChipLikeATwoWordChipMayGoBackToOneWord) {
    ASSERT_TRUE(set_.addText(twoWordChips() +
                                 "\n[[chip]]\nname = \"PIC16F628A-U\"\nlike = \"PIC16F628A-V\"\n"
                                 "config_word = { address = 0x2007, implemented = 0x3FFF }\n" +
                                 kProtectionFields +
                                 "\n"
                                 "controls = [\"cp\"]\nsync = [\"cp\"]\n",
                             "two.toml", true))
        << set_.faults().front().text();
    const DeviceEntry* u = row("16F628A-U");
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->configWords.size(), 1u);
    EXPECT_EQ(u->caps.configImplemented, 0x3FFF);
}

// Two calibration words after the configuration words of a chip at 0x8000.
TEST_F(ConfigWordsFile, TwoCalibrationWordsFollowTheGivenOne) {
    ASSERT_TRUE(set_.addText(twoWordChips() +
                                 "\n[[chip]]\nname = \"PIC16F628A-Y\"\nlike = \"PIC16F628A-W\"\n"
                                 "calibration = { word = 0x8009, words = 2, source = \"x\" }\n",
                             "two.toml", true))
        << set_.faults().front().text();
    const DeviceEntry* y = row("16F628A-Y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->calibration.wordAddress, 0x8009u);
    EXPECT_EQ(y->calibration.wordCount, 2);
}

// The low-voltage bit in the second word, as the enhanced mid-range has it.
TEST_F(ConfigWordsFile, TheLowVoltageBitMayBeInTheSecondWord) {
    const std::string lvp =
        "low_voltage = { socket_pin = 10, bit = 0x0002, word = 0x8008, source = \"x\" }\n";
    ASSERT_TRUE(set_.addText(
        twoWordChips() + "\n[[chip]]\nname = \"PIC16F628A-X2\"\nlike = \"PIC16F628A-W\"\n" + lvp,
        "two.toml", true))
        << set_.faults().front().text();
    const DeviceEntry* x = row("16F628A-X2");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->caps.lowVoltageWord, 0x8008u);
    EXPECT_EQ(x->caps.lowVoltageBit, 0x0002);
    // Bit 13 is no field of the second word; 0x8009 is no configuration word.
    for (const char* bad : {"low_voltage = { socket_pin = 10, bit = 0x2000, word = 0x8008, "
                            "source = \"x\" }\n",
                            "low_voltage = { socket_pin = 10, bit = 0x0002, word = 0x8009, "
                            "source = \"x\" }\n"}) {
        ChipSet other;
        other.addFolder(shippedChipFolder(), false);
        EXPECT_FALSE(other.addText(
            twoWordChips() + "\n[[chip]]\nname = \"PIC16F628A-X3\"\nlike = \"PIC16F628A-W\"\n" +
                bad,
            "two.toml", true))
            << bad;
    }
}

struct BadWords {
    const char* how;
    std::string keys;  // after a stanza like the 16F628A-V
    int line;          // of the stanza's text below
    const char* fault;
};

TEST_F(ConfigWordsFile, EachFaultOfTheNewKeysStandsOnItsLine) {
    const std::string word2 =
        "implemented = 0x0003\nfields = [{ name = \"F\", key = \"fcmen\", meaning = \"f\", "
        "mask = 0x0001, on = 1 }]\ncontrols = [\"fcmen\"]\nsync = [\"fcmen\"]\n";
    const std::string word1 = "[[chip.config_words]]\naddress = 0x2007\nimplemented = 0x21FF\n" +
                              kProtectionFields + "\ncontrols = [\"cp\"]\nsync = [\"cp\"]\n";
    const BadWords cases[] = {
        {"both forms in one stanza", "fields = []\n" + word1, 4,
         "\"fields\" stands beside \"config_words\", which gives every word"},
        {"the second word below the first",
         word1 + "[[chip.config_words]]\naddress = 0x2006\n" + word2, 10,
         "the configuration words are not in rising address order"},
        {"a key of the first word again",
         word1 + "[[chip.config_words]]\naddress = 0x2008\n" +
             "implemented = 0x0003\nfields = [{ name = \"C2\", "
             "key = \"cp\", meaning = \"c\", mask = 0x0001, on = "
             "1 }]\ncontrols = [\"cp\"]\nsync = [\"cp\"]\n",
         13, "a second field has the key \"cp\""},
        {"a word outside the configuration memory",
         word1 + "[[chip.config_words]]\naddress = 0x2080\n" + word2, 10,
         "the configuration word 0x2080 is outside the configuration memory 0x2000-0x207F"},
        {"three words",
         word1 + "[[chip.config_words]]\naddress = 0x2008\n" + word2 +
             "[[chip.config_words]]\naddress = 0x2009\n" + word2,
         4, "\"config_words\" is not a list of 1 to 2 tables"},
        {"a word's unknown key",
         word1 + "[[chip.config_words]]\naddress = 0x2008\nmask = 1\n" + word2, 12,
         "unknown key \"mask\" in a configuration word"},
        {"a base that is not a multiple of 0x80", "config_memory = { base = 0x8040 }\n", 4,
         "\"base\" 0x8040 is not a multiple of 0x80 above the program words"},
        {"a first word away from the family's place",
         "[[chip.config_words]]\naddress = 0x2006\n" + word2, 4,
         "the family PIC16F62xA has its configuration word at 0x2007"},
        {"calibration words without a first",
         "calibration = { words = 2, osccal = true, source = \"x\" }\n", 4,
         "\"words\" without \"word\""},
        {"calibration words past the configuration memory's sixteen",
         "calibration = { word = 0x200F, words = 2, source = \"x\" }\n", 4,
         "the calibration words run past 0x200F"},
        {"cells inside the configuration memory",
         "config_memory = { base = 0x8000, cells = 0x8010 }\n", 4,
         "\"cells\" 0x8010 is not past the configuration memory, within 0xFFFF"},
        {"a first word outside the moved configuration memory",
         "config_memory = { base = 0x8000 }\n" + word1, 5,
         "the configuration word 0x2007 is outside the configuration memory 0x8000-0x807F"},
    };
    for (const BadWords& c : cases) {
        SCOPED_TRACE(c.how);
        ChipSet set;
        set.addFolder(shippedChipFolder(), false);
        const std::string text =
            "[[chip]]\nname = \"PIC16F628A-Q\"\nlike = \"PIC16F628A\"\n" + c.keys;
        EXPECT_FALSE(set.addText(text, "bad.toml", true));
        bool found = false;
        for (const ChipFileFault& f : set.faults()) {
            found = found || (f.line == c.line && f.what.find(c.fault) != std::string::npos);
        }
        std::string all;
        for (const ChipFileFault& f : set.faults()) {
            all += f.text() + "\n";
        }
        EXPECT_TRUE(found) << all;
    }
}

}  // namespace
}  // namespace burnet
