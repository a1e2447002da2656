// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison behind verify: which locations count, in which order they
// are listed, and what a named byte means for a word.

#include <gtest/gtest.h>

#include <string>

#include "chip/ErasedImage.h"
#include "chip/ImageCompare.h"

namespace burnet {
namespace {

struct CompareCase {
    const char* name;
    size_t changedByte;  // made different in the chip's image
    size_t namedByte;    // the one byte the file names
    CompareParts parts;
    bool listed;
    uint32_t address;
    bool cell;
};

TEST(ImageCompare, OnlyNamedLocationsOfTheComparedPartsDiffer) {
    const CompareCase cases[] = {
        {"word, low byte named", codeOffset(5) + 1, codeOffset(5) + 1, {}, true, 5, false},
        {"word, high byte named", codeOffset(5) + 1, codeOffset(5), {}, true, 5, false},
        {"word not named", codeOffset(5), codeOffset(6), {}, false, 0, false},
        {"code left out", codeOffset(5), codeOffset(5), {false, true, 1024}, false, 0, false},
        {"beyond the device", codeOffset(600), codeOffset(600), {true, true, 512}, false, 0, false},
        {"configuration word",
         configOffset(0x2007),
         configOffset(0x2007),
         {false, false, 1024},
         true,
         0x2007,
         false},
        {"cell", dataOffset(3), dataOffset(3), {}, true, 0x2103, true},
        {"data left out", dataOffset(3), dataOffset(3), {true, false, 1024}, false, 0, false},
    };
    for (const CompareCase& c : cases) {
        MemoryImage wanted, chip;
        fillAsErasedChip(wanted);
        fillAsErasedChip(chip);
        chip.put(c.changedByte, static_cast<uint8_t>(chip.at(c.changedByte) ^ 0x01));
        ImageMask named;
        named.set(c.namedByte);
        const auto differences = compareImages(wanted, chip, named, c.parts);
        ASSERT_EQ(differences.size(), c.listed ? 1u : 0u) << c.name;
        if (c.listed) {
            EXPECT_EQ(differences[0].address, c.address) << c.name;
            EXPECT_EQ(differences[0].cell, c.cell) << c.name;
            EXPECT_NE(differences[0].wanted, differences[0].found) << c.name;
        }
    }
}

// Only the chip's implemented bits of the configuration word count, and
// only in that word.
TEST(ImageCompare, TheConfigurationWordIsComparedInTheChipsImplementedBits) {
    struct Case {
        uint32_t address;
        uint16_t chipWord;
        uint16_t bits;
        bool listed;
    };
    const Case cases[] = {
        {0x2007, 0x2170, 0x21FF, false},  // bits 12-9 read as 0
        {0x2007, 0x2170, 0x3FFF, true},   // compared in all 14 bits
        {0x2007, 0x1F70, 0x21FF, true},   // CP differs
        {0x2007, 0x3F71, 0x21FF, true},   // the oscillator differs
        {0x2000, 0x2170, 0x21FF, true},   // an ID word keeps all 14 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " " + std::to_string(c.chipWord));
        MemoryImage wanted, chip;
        ImageMask named;
        wanted.putWord(configOffset(c.address), 0x3F70);
        chip.putWord(configOffset(c.address), c.chipWord);
        named.set(configOffset(c.address));
        CompareParts parts;
        parts.configWordBits = c.bits;
        EXPECT_EQ(compareImages(wanted, chip, named, parts).size(), c.listed ? 1u : 0u);
    }
}

TEST(ImageCompare, DifferencesComeInAddressOrderOfTheParts) {
    MemoryImage wanted, chip;
    ImageMask named;
    for (const size_t at : {dataOffset(0), configOffset(0x2000), codeOffset(1)}) {
        chip.put(at, 0x01);
        named.set(at);
    }
    const auto differences = compareImages(wanted, chip, named, CompareParts{});
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0].address, 1u);
    EXPECT_EQ(differences[1].address, 0x2000u);
    EXPECT_EQ(differences[2].address, 0x2100u);
    EXPECT_EQ(differences[2].found, 0x01);
}

TEST(ImageCompare, NamedPartsAndWordsBeyondTheDevice) {
    ImageMask named;
    EXPECT_FALSE(namesCode(named, 1024));
    EXPECT_FALSE(namesCells(named));
    named.set(codeOffset(600) + 1);
    EXPECT_FALSE(namesCode(named, 512));
    EXPECT_TRUE(namesCode(named, 1024));
    EXPECT_EQ(namedWordsFrom(named, 512), 1u);
    EXPECT_EQ(namedWordsFrom(named, 601), 0u);
    named.set(dataOffset(63));
    EXPECT_TRUE(namesCells(named));
}

}  // namespace
}  // namespace burnet
