// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX text beside the reader: telling a HEX file from other text, the
// complete INHX8M file, the configuration word changed inside a file, and
// the bytes a file names.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files/ConfigWordEdit.h"
#include "files/HexCheck.h"
#include "files/HexExport.h"
#include "files/HexReader.h"
#include "files/ImageFile.h"
#include "support/StringStreams.h"
#include "support/TempDir.h"

namespace burnet::test {
namespace {

// Loads text with the program's HEX reader over an image of fill.
void loadText(const std::string& text, MemoryImage& image, char (&status)[kStatusTextSize]) {
    std::FILE* f = inputOf(text);
    loadHexFile(f, image, kImageSize, status);
    std::fclose(f);
}

struct HexCheckCase {
    const char* text;
    bool ok;
    const char* reason;
};

TEST(HexText, TellsHexFilesFromOtherText) {
    const HexCheckCase cases[] = {
        {":020000008A0173\r\n:00000001FF\r\n", true, ""},
        {":020000008A0173\n\n  :00000001FF  \n", true, ""},    // LF, blank line, blanks
        {":00000001FF", true, ""},                             // no line end at all
        {":020000008A0173\r\r\n:00000001FF\r\r\n", true, ""},  // CR CR LF, as the reader takes it
        {":020000008A0173:020002000528CF:00000001FF", true, ""},  // back to back, as the reader
        {"  :020000008A0173 :00000001FF\n", true, ""},            // takes them
        {":020000008A0173\n:0200G0008A0173:00000001FF\n", false, "line 2 holds a character"},
        {":020000008A0173\n:00000001FF:0200\n", true, ""},  // past the end record
        {":020000008A0173;:00000001FF\n", false, "line 1 is too short"},
        {"", false, "holds no record"},
        {"\r\n\r\n", false, "holds no record"},
        {"hello\n", false, "line 1 is not a record"},
        {":020000008A0173\n; comment\n", false, "line 2 is not a record"},
        {":020000008A01\n", false, "line 1 is not as long as its byte count says"},
        {":0200G0008A0173\n", false, "no hex digit"},
        {":0000001FF\n", false, "odd number of digits"},
    };
    for (const HexCheckCase& c : cases) {
        std::string reason;
        EXPECT_EQ(checkHexText(c.text, reason), c.ok) << c.text;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << " gave " << reason;
    }
}

TEST(HexText, CompleteFileLoadsBackIntoEveryLocation) {
    MemoryImage image;
    for (uint32_t w = 0; w < 1024; ++w) {
        image.putWord(codeOffset(w), (w * 37 + 5) & 0x3FFF);
    }
    for (uint32_t a = 0x2000; a < 0x2080; ++a) {
        image.putWord(configOffset(a), 0x1000 + a);
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        image.put(dataOffset(c), static_cast<uint8_t>(0xFF - 3 * c));
    }
    const std::string text = completeHexText(image, 1024, true, true);
    MemoryImage back;
    char status[kStatusTextSize] = "before";
    loadText(text, back, status);
    EXPECT_STREQ(status, "before");
    for (uint32_t w = 0; w < 1024; ++w) {
        EXPECT_EQ(back.word(codeOffset(w)), image.word(codeOffset(w))) << w;
    }
    for (uint32_t a : {0x2000u, 0x2001u, 0x2002u, 0x2003u, 0x2007u}) {
        EXPECT_EQ(back.word(configOffset(a)), image.word(configOffset(a))) << std::hex << a;
    }
    // Only the IDs and the configuration word are in the file's configuration part.
    for (uint32_t a : {0x2004u, 0x2005u, 0x2006u, 0x2008u}) {
        EXPECT_EQ(back.word(configOffset(a)), 0u) << std::hex << a;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        EXPECT_EQ(back.at(dataOffset(c)), image.at(dataOffset(c))) << c;
    }
    EXPECT_NE(text.find(":084000000030013002300330"), std::string::npos);
    EXPECT_NE(text.find(":02400E000730"), std::string::npos);
}

// Two configuration words share a record; a configuration memory at
// 0x8000 makes the file INHX32, its upper addresses in type-04 records, and
// it loads back whole.
TEST(HexText, CompleteFileOfTwoWordsPastSixtyFourKilobytesIsInhx32) {
    struct Case {
        uint32_t base;
        uint32_t cellBase;
        const char* wordsRecord;
        bool extended;
    };
    for (const Case& c :
         {Case{0x2000, 0x2100, ":04400E00", false}, Case{0x8000, 0xF000, ":04000E00", true}}) {
        SCOPED_TRACE(c.base);
        const ImageLayout layout = packedLayout(4096, 256, c.base, c.cellBase, c.base + 6);
        const ChipConfigWord words[] = {{c.base + 7, 0x3FFF, {}}, {c.base + 8, 0x3FFF, {}}};
        MemoryImage image;
        for (uint32_t w = 0; w < 4096; ++w) {
            image.putWord(layout.codeOffset(w), (w * 37 + 5) & 0x3FFF);
        }
        for (uint32_t a = c.base; a < c.base + 9; ++a) {
            image.putWord(layout.configOffset(a), 0x1000 + (a & 0xFF));
        }
        for (uint32_t k = 0; k < 256; ++k) {
            image.put(layout.dataOffset(k), static_cast<uint8_t>(0xFF - 3 * k));
        }
        const std::string text = completeHexText(image, layout, 4096, true, true, words);
        EXPECT_EQ(text.rfind(":020000040000FA\r\n", 0) == 0, c.extended);
        EXPECT_EQ(text.find(":020000040001F9\r\n") != std::string::npos, c.extended);
        EXPECT_NE(text.find(c.wordsRecord), std::string::npos);
        MemoryImage back;
        char status[kStatusTextSize] = "before";
        std::string copy = text;
        std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
        ASSERT_NE(file, nullptr);
        loadHexFile(file, back, layout, status);
        std::fclose(file);
        EXPECT_STREQ(status, "before");
        for (const uint32_t a : {c.base, c.base + 3, c.base + 7, c.base + 8}) {
            EXPECT_EQ(back.word(layout.configOffset(a)), image.word(layout.configOffset(a)));
        }
        EXPECT_EQ(back.word(layout.codeOffset(4095)), image.word(layout.codeOffset(4095)));
        EXPECT_EQ(back.at(layout.dataOffset(255)), image.at(layout.dataOffset(255)));
    }
}

TEST(HexText, PartsLeftOutAreNotInTheFile) {
    MemoryImage image;
    image.putWord(configOffset(0x2007), 0x3FF1);
    const std::string idsAndWord = completeHexText(image, 512, false, false);
    EXPECT_EQ(idsAndWord, ":084000000000000000000000B8\r\n:02400E00F13F80\r\n:00000001FF\r\n");
    const std::string f83 = completeHexText(image, 512, true, false);
    EXPECT_NE(f83.find(":1003F000"), std::string::npos);  // words 0x1F8-0x1FF, the last ones
    EXPECT_EQ(f83.find(":10040000"), std::string::npos);
}

struct ConfigEditCase {
    const char* name;
    std::string file;
};

TEST(HexText, ConfigWordIsChangedWhereverTheFileHoldsIt) {
    const ConfigEditCase cases[] = {
        {"own record", ":020000008A0173\r\n:02400E00F13F80\r\n:00000001FF\r\n"},
        {"inside a longer record", ":104000000100020003000400000000000000F13F76\n:00000001FF\n"},
        {"split over two records", ":01400E00F1C0\n:01400F003F71\n:00000001FF\n"},
        {"not in the file", ":020000008A0173\r\n:00000001FF\r\n"},
        {"no end record", ":020000008A0173\n"},
        {"CR CR LF line ends", ":020000008A0173\r\r\n:02400E00F13F80\r\r\n:00000001FF\r\r\n"},
        {"back to back", ":020000008A0173:02400E00F13F80:00000001FF"},
        {"back to back, not in the file", ":020000008A0173:020002000528CF:00000001FF\n"},
    };
    for (const ConfigEditCase& c : cases) {
        const std::string edited = withConfigWord(c.file, 0x2A55);
        std::string reason;
        EXPECT_TRUE(checkHexText(edited, reason)) << c.name << ": " << reason;
        MemoryImage before, after;
        char status[kStatusTextSize] = "";
        loadText(c.file, before, status);
        loadText(edited, after, status);
        EXPECT_STREQ(status, "") << c.name;
        EXPECT_EQ(after.word(configOffset(0x2007)), 0x2A55) << c.name;
        for (size_t i = 0; i < kImageSize; ++i) {
            if (i != configOffset(0x2007) && i != configOffset(0x2007) + 1) {
                EXPECT_EQ(after.at(i), before.at(i)) << c.name << " byte " << i;
            }
        }
        // Every other record stays as it was, and the end record stays last.
        size_t at = 0;
        while (at < c.file.size()) {
            size_t next = c.file.find_first_of(":\r\n", at + 1);
            next = next == std::string::npos ? c.file.size() : next;
            const std::string record = c.file.substr(at, next - at);
            if (record.rfind(":02400E00", 0) != 0 && record.rfind(":01400", 0) != 0 &&
                record.rfind(":10400000", 0) != 0) {
                EXPECT_NE(edited.find(record), std::string::npos) << c.name << ": " << record;
            }
            at = c.file.find(':', next);
            at = at == std::string::npos ? c.file.size() : at;
        }
        if (const size_t end = c.file.rfind(":00000001FF"); end != std::string::npos) {
            const std::string last = c.file.substr(end);  // with its own line end
            ASSERT_GE(edited.size(), last.size()) << c.name;
            EXPECT_EQ(edited.substr(edited.size() - last.size()), last) << c.name;
        }
    }
}

// What the reader makes of a text: the status it leaves and the bytes it names.
struct ReaderView {
    bool faultless = false;
    ImageMask named;
    MemoryImage image;
};

void readInto(const std::string& text, ReaderView& view) {
    char status[kStatusTextSize] = "";
    std::FILE* f = inputOf(text);
    loadHexFile(f, view.image, kImageSize, status, &view.named);
    std::fclose(f);
    view.faultless = status[0] == '\0';
}

TEST(HexText, EveryFileTheReaderReadsWholePassesTheCheck) {
    const char* const texts[] = {
        ":020000008A0173\r\n:00000001FF\r\n\x1A",  // Ctrl-Z after the end record
        ":020000008A0173\r\n:00000001FF\x1A\x1A",  // and right behind it
        ":020000008A0173\r\n\x1A",                 // no end record
        ":020000008A0173\r\r\n:00000001FF\r\r\n",  // CR CR LF
        ":020000008A0173\n:00000001FF\nnotes the reader never reads\n",
        ":02000000aA0153\n:00000001FF\n",                   // lower case the reader takes
        ":020000020000FC\r:020000008A0173\r:00000001FF\r",  // CR line ends
        ":020000008A0173\r:00000001FF",
        ":0400000500000000F7\n:020000008A0173\n:00000001FF\n",  // a start address first
        ":020000008A0173:020002000528CF:00000001FF",            // records back to back
    };
    for (const char* text : texts) {
        ReaderView view;
        readInto(text, view);
        ASSERT_TRUE(view.faultless) << text;
        std::string reason;
        EXPECT_TRUE(checkHexText(text, reason)) << text << " gave " << reason;
    }
}

// Lower-case digits pass exactly when the reader takes them at their value.
TEST(HexText, LowerCaseDigitsPassAsTheReaderTakesThem) {
    const std::string lower = ":020000008a0173\n";
    ReaderView view;
    readInto(lower, view);
    const bool readRight = view.faultless && view.image.at(1) == 0x8A;
    std::string reason;
    EXPECT_EQ(checkHexText(lower, reason), readRight) << reason;
    if (!readRight) {
        EXPECT_NE(reason.find("line 1 has lower-case digits"), std::string::npos) << reason;
    }
}

// The bytes the reader says it stored are those that come out the same over
// two images of different fill.
TEST(HexText, ReaderNamesTheBytesItStores) {
    MemoryImage image;
    for (uint32_t w = 0; w < 40; ++w) {
        image.putWord(codeOffset(w), 0x2000 + w);
    }
    const std::string texts[] = {
        completeHexText(image, 1024, true, true),
        completeHexText(image, 512, false, false),
        ":02000000FF3FC0\n:01420000427B\n:0142010099E3\n:00000001FF\n",  // a cell, a high byte
        ":10000000010203040506070809\n",       // cut short: nothing stored from it
        ":0200000001027B\n:0200020001FFFF\n",  // the second's checksum is wrong
    };
    for (const std::string& text : texts) {
        MemoryImage low, high;
        for (size_t i = 0; i < kImageSize; ++i) {
            high.put(i, 0xFF);
        }
        char status[kStatusTextSize] = "";
        ImageMask named;
        for (MemoryImage* target : {&low, &high}) {
            std::FILE* f = inputOf(text);
            loadHexFile(f, *target, kImageSize, status, target == &low ? &named : nullptr);
            std::fclose(f);
        }
        for (size_t i = 0; i < kImageSize; ++i) {
            EXPECT_EQ(named[i], low.at(i) == high.at(i)) << text << " byte " << i;
        }
    }
}

struct StrictLoadCase {
    const char* name;
    const char* text;
    LoadOutcome outcome;
    bool fileRead;
};

TEST(ImageFile, StrictLoadRefusesWhatIsNoHexAndLoadsNothing) {
    const StrictLoadCase cases[] = {
        {"good", ":020000008A0173\n:00000001FF\n", LoadOutcome::Loaded, true},
        {"no HEX", "This is not a HEX file.\n", LoadOutcome::NotHex, false},
        {"bad checksum", ":020000008A0174\n", LoadOutcome::InvalidChecksum, true},
    };
    TempDir dir;
    for (const StrictLoadCase& c : cases) {
        const std::string path = dir.file("f.hex");
        writeBytes(path, c.text);
        MemoryImage image;
        bool announced = false;
        const ImageLoad loaded =
            loadImageFile(path, image, BufferParts{}, HexCheck::Strict, [&] { announced = true; });
        EXPECT_EQ(loaded.outcome, c.outcome) << c.name;
        EXPECT_EQ(loaded.fileRead(), c.fileRead) << c.name;
        EXPECT_EQ(announced, c.fileRead) << c.name;
        EXPECT_EQ(loaded.ok(), loaded.message.empty()) << c.name << ": " << loaded.message;
        if (!c.fileRead) {
            EXPECT_TRUE(loaded.named.none()) << c.name;
            EXPECT_EQ(image.at(1), 0) << c.name;
        }
    }
    MemoryImage image;
    const ImageLoad missing = loadImageFile(dir.file("missing.hex"), image, BufferParts{});
    EXPECT_EQ(missing.outcome, LoadOutcome::NotRead);
    EXPECT_EQ(missing.message,
              "cannot open " + dir.file("missing.hex") + ": No such file or directory");
}

// A binary file names the bytes of each part its length reaches.
TEST(ImageFile, BinaryFileNamesWhatItsLengthCovers) {
    TempDir dir;
    const std::string path = dir.file("f.bin");
    writeBytes(path, std::string(1030, '\x11'));
    MemoryImage image;
    const BufferParts parts{true, true, 1024, 64};
    const ImageLoad loaded = loadImageFile(path, image, parts);
    ASSERT_TRUE(loaded.ok()) << loaded.message;
    EXPECT_EQ(loaded.named.count(), 1030u);
    EXPECT_TRUE(loaded.named[1023]);
    EXPECT_FALSE(loaded.named[1024]);
    EXPECT_TRUE(loaded.named[kConfigArea + 5]);
    EXPECT_FALSE(loaded.named[kConfigArea + 6]);
}

}  // namespace
}  // namespace burnet::test
