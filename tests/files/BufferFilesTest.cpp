// SPDX-License-Identifier: GPL-3.0-or-later
// The Load and Save commands: the exact bytes of HEX and binary buffer files,
// which image bytes each part comes from and goes to, what a cancelled
// chooser or a failing file does, and the status texts on the way.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "chip/profiles/Pic16F8x.h"
#include "files/BufferFiles.h"
#include "files/HexReader.h"
#include "files/HexWriter.h"
#include "support/StateFixture.h"

namespace burnet {
namespace {

std::vector<std::string> hexLines(const std::string& file) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < file.size()) {
        const size_t end = file.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(file.substr(start));
            break;
        }
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

uint8_t patternAt(size_t i) {
    return static_cast<uint8_t>(i * 37 + (i >> 8));
}

class BufferFiles : public test::StateFixture {
protected:
    // Gives the image a pattern with every byte value (0x0A and 0x0D among
    // them) and a configuration word that no device changes on loading.
    void patternImage() {
        fillImage(patternAt);
        s.image.put(kConfigWordHigh, 0x3F);
        s.image.put(kConfigWordLow, 0xF1);
    }

    void save(const std::string& path) {
        ui.chosenPaths.push_back(path);
        saveBuffer(s);
    }
    void load(const std::string& path) {
        ui.chosenPaths.push_back(path);
        loadBuffer(s);
    }
    void untouchImage() {
        fillImage([](size_t) -> uint8_t { return 0xA5; });
    }
};

TEST_F(BufferFiles, SavedFilesHoldExactlyTheChosenParts) {
    const struct {
        int device;
        bool code, data;
        const char* name;
        size_t size;
        std::vector<uint32_t> recordAddresses;  // HEX files: first and last of each part
    } cases[] = {
        {1, true, true, "a.hex", 5953, {0x0000, 0x07F0, 0x4000, 0x4030}},
        {2, true, true, "b.hex", 3073, {0x0000, 0x03F0, 0x4000, 0x4030}},
        {3, true, true, "f.hex", 5953, {0x0000, 0x07F0, 0x4000, 0x4030}},  // the 16F84A: as the
                                                                           // 16F84
        {1, false, true, "c.hex", 193, {0x4000, 0x4030}},
        {1, true, false, "d.HEX", 5773, {0x0000, 0x07F0}},
        {1, false, false, "e.hex", 13, {}},
        {1, true, true, "a.bin", 2112, {}},
        {2, true, true, "b.bin", 1088, {}},
        {3, true, true, "f.bin", 2112, {}},
        {0, false, true, "c.bin", 64, {}},
        {1, false, false, "e.bin", 0, {}},
    };
    patternImage();
    const auto image = s.image.snapshot();
    for (const auto& c : cases) {
        ui.device = c.device;
        ui.codeMem = c.code;
        ui.dataMem = c.data;
        save(dir.file(c.name));
        EXPECT_EQ(ui.lastStatus(), kSaveComplete) << c.name;
        const std::string file = test::readBytes(dir.file(c.name));
        ASSERT_EQ(file.size(), c.size) << c.name;
        if (!isHexPath(c.name)) {
            const size_t codeLength = c.code ? codePartLength(s, c.device) : 0;
            std::string expected(image.begin(), image.begin() + codeLength);
            if (c.data) {
                expected.append(image.begin() + 0x800, image.begin() + 0x840);
            }
            EXPECT_EQ(file, expected) << c.name;
            continue;
        }
        const auto lines = hexLines(file);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), ":00000001FF") << c.name;
        std::vector<uint32_t> addresses;
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            ASSERT_EQ(lines[i].size(), 43u) << c.name << " line " << i;
            EXPECT_EQ(lines[i].substr(0, 3), ":10");
            EXPECT_EQ(lines[i].substr(7, 2), "00");
            addresses.push_back(
                static_cast<uint32_t>(std::stoul(lines[i].substr(3, 4), nullptr, 16)));
        }
        std::vector<uint32_t> ends;
        for (size_t i = 0; i < addresses.size(); ++i) {
            if (i == 0 || addresses[i] != addresses[i - 1] + 0x10) {
                if (i > 0) {
                    ends.push_back(addresses[i - 1]);
                }
                ends.push_back(addresses[i]);
            }
        }
        if (!addresses.empty()) {
            ends.push_back(addresses.back());
        }
        EXPECT_EQ(ends, c.recordAddresses) << c.name;
    }
}

TEST_F(BufferFiles, HexRecordsPutEachWordLowByteFirst) {
    fillImage([](size_t) -> uint8_t { return 0; });
    s.image.putWord(codeOffset(0), 0x018A);
    s.image.putWord(codeOffset(1), 0x2805);
    for (uint32_t w = 2; w < 8; ++w) {
        s.image.putWord(codeOffset(w), 0x3FFF);
    }
    s.image.putWord(configOffset(0x2007), 0x3FF1);
    save(dir.file("first.hex"));
    const auto lines = hexLines(test::readBytes(dir.file("first.hex")));
    ASSERT_EQ(lines.size(), 133u);
    EXPECT_EQ(lines[0], ":100000008A010528FF3FFF3FFF3FFF3FFF3FFF3FC4");
    EXPECT_EQ(lines[1], ":10001000" + std::string(32, '0') + "E0");
    EXPECT_EQ(lines[128], ":104000000000000000000000000000000000F13F80");
    const std::string raw = test::readBytes(dir.file("first.hex"));
    EXPECT_EQ(raw.substr(0, 45), ":100000008A010528FF3FFF3FFF3FFF3FFF3FFF3FC4\r\n");
    EXPECT_EQ(raw.substr(raw.size() - 13), ":00000001FF\r\n");
}

TEST(HexWriter, DigitsAreUpperCaseFromTheLowNibble) {
    const std::string digits = "0123456789ABCDEF";
    for (unsigned v = 0; v < 256; ++v) {
        EXPECT_EQ(nibbleToHexDigit(static_cast<uint8_t>(v)), digits[v & 0x0F]) << v;
    }
}

TEST_F(BufferFiles, WhatIsSavedLoadsBackIntoTheSameBytes) {
    for (const char* name : {"round.hex", "round.bin"}) {
        patternImage();
        const auto saved = s.image.snapshot();
        save(dir.file(name));
        untouchImage();
        load(dir.file(name));
        EXPECT_EQ(ui.lastStatus(), "Loading file " + dir.file(name) + "...") << name;
        const auto loaded = s.image.snapshot();
        for (size_t i = 0; i < MemoryImage::size(); ++i) {
            const bool inFile = i < 0x800 || (i >= 0x800 && i < 0x840);
            EXPECT_EQ(loaded[i], inFile ? saved[i] : 0xA5) << name << " byte " << i;
        }
    }
}

TEST_F(BufferFiles, BinaryLoadTakesEachPartFromItsOffset) {
    std::string file(2112, '\0');
    for (size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<char>(i % 251);
    }
    test::writeBytes(dir.file("image.bin"), file);
    test::writeBytes(dir.file("short.bin"), file.substr(0, 100));
    const struct {
        int device;
        bool code, data;
        const char* name;
        size_t codeBytes;   // image bytes from 0 taken from file offset 0
        size_t dataOffset;  // file offset of image byte 0x800, or npos
        size_t dataBytes;
    } cases[] = {
        {1, true, true, "image.bin", 2048, 2048, 64},
        {2, true, true, "image.bin", 1024, 1024, 64},
        {3, true, true, "image.bin", 2048, 2048, 64},
        {0, false, true, "image.bin", 0, 0, 64},
        {1, true, false, "image.bin", 2048, std::string::npos, 0},
        {1, true, true, "short.bin", 100, std::string::npos, 0},
        {1, false, true, "short.bin", 0, 0, 64},
    };
    for (const auto& c : cases) {
        ui.device = c.device;
        ui.codeMem = c.code;
        ui.dataMem = c.data;
        untouchImage();
        const std::string source = test::readBytes(dir.file(c.name));
        load(dir.file(c.name));
        for (size_t i = 0; i < MemoryImage::size(); ++i) {
            if (i == kConfigWordHigh || i == kConfigWordLow) {
                continue;  // normalised after every load
            }
            int expected = 0xA5;
            if (i < c.codeBytes) {
                expected = static_cast<uint8_t>(source[i]);
            } else if (i >= 0x800 && i < 0x800 + c.dataBytes &&
                       c.dataOffset + (i - 0x800) < source.size()) {
                expected = static_cast<uint8_t>(source[c.dataOffset + (i - 0x800)]);
            }
            ASSERT_EQ(s.image.at(i), expected) << c.name << " device " << c.device << " byte " << i;
        }
    }
}

TEST_F(BufferFiles, FileKindComesFromDotHexAnywhereInThePathInAnyCase) {
    ASSERT_EQ(mkdir(dir.file("my.hexes").c_str(), 0700), 0);
    const struct {
        const char* name;
        bool hex;
    } cases[] = {
        {"PROG.HEX", true}, {"prog.Hex", true},  {"my.hexes/prog.bin", true},
        {"prog.hx", false}, {"prog.bin", false}, {"hex", false},
    };
    ui.codeMem = false;  // a HEX load does not look at the boxes
    ui.dataMem = false;
    for (const auto& c : cases) {
        test::writeBytes(dir.file(c.name), ":020000008A0173\r\n");
        EXPECT_EQ(isHexPath(c.name), c.hex) << c.name;
        untouchImage();
        ui.codeMem = !c.hex;
        load(dir.file(c.name));
        if (c.hex) {
            EXPECT_EQ(s.image.word(0), 0x018A) << c.name;
        } else {
            EXPECT_EQ(s.image.at(0), ':') << c.name;
        }
    }
}

TEST_F(BufferFiles, CancelledSaveCreatesNoFileAndShowsTheBox) {
    saveBuffer(s);  // the chooser is cancelled: the path stays "*.hex"
    EXPECT_FALSE(std::filesystem::exists(dir.file(kInitialPath)));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "ERROR: Unable to create file !");
    EXPECT_EQ(ui.boxes[0].title, "Burnet Error");
    EXPECT_EQ(ui.boxes[0].style, BoxStyle::Error);
    EXPECT_FALSE(ui.boxes[0].owned);
    EXPECT_TRUE(ui.statuses.empty());
    EXPECT_STREQ(s.statusText, "Saving Error: Can't open file !");
}

TEST_F(BufferFiles, CancelledLoadReadsNoFileNamedStarDotHex) {
    test::writeBytes(dir.file(kInitialPath), ":020000008A0173\r\n");
    untouchImage();
    ui.hexView = true;
    loadBuffer(s);
    EXPECT_EQ(s.image.word(0), 0xA5A5);
    ASSERT_EQ(ui.statuses.size(), 2u);
    EXPECT_EQ(ui.statuses[0], "Loading file *.hex...");
    EXPECT_EQ(ui.statuses[1], "Error opening file !!!");
    EXPECT_EQ(ui.hexViewRefreshes, 1);
    EXPECT_EQ(ui.callsStartingWith("fuse ").size(), 7u);
}

TEST_F(BufferFiles, LoadOfWhatIsNoReadableFileReportsAndStillSyncs) {
    ASSERT_EQ(mkfifo(dir.file("pipe.hex").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder.hex").c_str(), 0700), 0);
    const std::string paths[] = {
        dir.file("missing.hex"),
        dir.file("folder.hex"),
        dir.file("pipe.hex"),  // must neither block nor read
        "/dev/zero",           // must not read endlessly
        dir.path() + "/" + std::string(5000, 'x') + ".hex",
        "",
    };
    for (const auto& path : paths) {
        untouchImage();
        ui.statuses.clear();
        ui.calls.clear();
        ui.hexView = true;
        ui.hexViewRefreshes = 0;
        load(path);
        EXPECT_EQ(ui.lastStatus(), kLoadOpenFailed) << path.substr(0, 80);
        EXPECT_EQ(s.image.word(0), 0xA5A5);
        EXPECT_EQ(ui.hexViewRefreshes, 1);
        EXPECT_EQ(ui.callsStartingWith("fuse ").size(), 7u);
    }
}

TEST_F(BufferFiles, LoadedConfigurationWordIsShownNormalised) {
    test::writeBytes(dir.file("fuses.hex"), ":02400E00552A31\r\n:00000001FF\r\n");
    ui.device = 1;
    load(dir.file("fuses.hex"));
    EXPECT_EQ(s.image.word(kConfigWordHigh), 0x3FF5);
    EXPECT_TRUE(ui.fuses[f8x::XT]);
    EXPECT_FALSE(ui.fuses[f8x::LP]);
    EXPECT_TRUE(ui.fuses[f8x::PWRTE]);
    EXPECT_TRUE(ui.fuses[f8x::WDTE]);
    EXPECT_FALSE(ui.fuses[f8x::CP]);
}

TEST_F(BufferFiles, HexErrorsReplaceTheLoadingText) {
    test::writeBytes(dir.file("bad.hex"), ":020000008A0174\r\n");
    load(dir.file("bad.hex"));
    EXPECT_EQ(ui.lastStatus(), kHexInvalidChecksum);
    EXPECT_EQ(s.image.word(0), 0x018A);
}

// A disk that takes no more bytes: the save must not claim it went well.
TEST_F(BufferFiles, FailedWritesAreReported) {
    for (const char* name : {"full.hex", "full.bin"}) {
        ASSERT_EQ(symlink("/dev/full", dir.file(name).c_str()), 0);
        ui.statuses.clear();
        save(dir.file(name));
        ASSERT_EQ(ui.statuses.size(), 1u) << name;
        EXPECT_EQ(ui.statuses[0], kSaveWriteFailed) << name;
        EXPECT_TRUE(ui.boxes.empty());
    }
}

TEST_F(BufferFiles, SaveToAPathThatCannotBeCreatedShowsTheBox) {
    ASSERT_EQ(mkdir(dir.file("folder.hex").c_str(), 0700), 0);
    for (const std::string& path :
         {dir.file("folder.hex"), dir.file("no/such/folder.hex"),
          dir.path() + "/" + std::string(5000, 'y') + ".hex", dir.file("a*.bin")}) {
        ui.boxes.clear();
        save(path);
        ASSERT_EQ(ui.boxes.size(), 1u) << path.substr(0, 80);
        EXPECT_EQ(ui.boxes[0].text, kSaveCreateFailedBox);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("a*.bin")));
}

TEST_F(BufferFiles, LoadingTextKeepsTheEndOfALongPath) {
    const std::string tail = "/the-name-of-the-file.hex";
    for (const size_t length : {size_t{83}, size_t{84}, size_t{259}, size_t{5000}}) {
        const std::string path = std::string(length - tail.size(), 'd') + tail;
        setLoadingStatus(s, path);
        const std::string text = s.statusText;
        EXPECT_LE(text.size(), kStatusTextSize - 1);
        EXPECT_EQ(text.substr(0, 13), "Loading file ") << length;
        EXPECT_EQ(text.substr(text.size() - tail.size() - 3), tail + "...") << length;
        if (length <= 83) {
            EXPECT_EQ(text, "Loading file " + path + "...");
        } else {
            EXPECT_EQ(text.size(), kStatusTextSize - 1) << length;
            EXPECT_EQ(text.substr(13, 3), "...") << length;
        }
    }
    // A cut never leaves half a character behind the "...".
    for (size_t pad = 0; pad < 4; ++pad) {
        std::string path = std::string(pad, 'p');
        for (int i = 0; i < 60; ++i) {
            path += "\xC3\xA9";  // é
        }
        setLoadingStatus(s, path);
        const std::string text = s.statusText;
        ASSERT_GT(text.size(), 16u);
        EXPECT_NE(static_cast<unsigned char>(text[16]) & 0xC0, 0x80) << pad;
    }
}

}  // namespace
}  // namespace burnet
