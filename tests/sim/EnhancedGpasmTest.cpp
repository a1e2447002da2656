// SPDX-License-Identifier: GPL-3.0-or-later
// gpasm's own INHX32 output for a 12F1840, 16F1825 and 16F1847 (code to the
// last word, both configuration words, the user IDs and data cells) written
// by the "MCHP" key through the line driver and the emulated adapter,
// verified, read back into a file identical in every window, and the
// read-back run in gpsim as gpasm's output runs (gpsim 0.31 has no 16F1847).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/EnhancedHex.h"
#include "sim/EnhancedRig.h"
#include "support/TempDir.h"

namespace burnet::sim {
namespace {

using test::EnhancedRig;

struct Chip {
    const char* name;
    const char* processor;
    bool inGpsim;
};

constexpr Chip kChips[] = {
    {"PIC12F1840", "p12f1840", true},
    {"PIC16F1825", "p16f1825", true},
    {"PIC16F1847", "p16f1847", false},
};

bool installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool assemble(const Chip& chip, const std::string& hex) {
    const std::string command = std::string("gpasm -q -p ") + chip.processor +
                                " -a inhx32 -D VALUE=0x5A -o '" + hex +
                                "' '" BURNET_SUPPORT_FIXTURES "/enhanced.asm'";
    return std::system(command.c_str()) == 0;
}

bool load(const std::string& path, const EnhancedChip& chip, EnhancedImage& image) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::string error;
    const bool read = readEnhancedHex(file, chip, image, error);
    std::fclose(file);
    return read;
}

bool save(const std::string& path, const EnhancedChip& chip, const EnhancedImage& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = writeEnhancedHex(file, chip, image);
    return std::fclose(file) == 0 && written;
}

// What gpsim leaves in register 0x20 after 2000 cycles; empty when it does
// not run the file.
std::string registerAfterRunning(const std::string& dir, const Chip& chip, const std::string& hex) {
    const std::string script = dir + "/run.stc";
    if (std::FILE* f = std::fopen(script.c_str(), "wb")) {
        std::fputs("break c 2000\nrun\nreg(0x20)\nquit\n", f);
        std::fclose(f);
    }
    const std::string out = dir + "/gpsim.out";
    const std::string command = "cd '" + dir + "' && gpsim -i -p " + chip.processor + " -c '" +
                                script + "' '" + hex + "' > '" + out + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        return "";
    }
    std::string text;
    if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
            text += static_cast<char>(c);
        }
        std::fclose(f);
    }
    const size_t at = text.find("] = $");
    return at == std::string::npos ? "" : text.substr(at + 5, 2);
}

class EnhancedGpasm : public ::testing::TestWithParam<Chip> {};

TEST_P(EnhancedGpasm, TheAssemblersProgramIsWrittenVerifiedAndReadBackIdentical) {
    if (!installed("gpasm")) {
        GTEST_SKIP() << "gpasm is not installed";
    }
    const Chip& chip = GetParam();
    burnet::test::TempDir dir;
    EnhancedRig rig(chip.name);
    ASSERT_TRUE(assemble(chip, dir.file("prog.hex")));
    EnhancedImage image = erasedEnhancedImage(rig.facts);
    ASSERT_TRUE(load(dir.file("prog.hex"), rig.facts, image));
    ASSERT_EQ(image.program.back(), 0x345A);  // retlw VALUE at the last word
    ASSERT_EQ(image.data[2], 0x5A);
    ASSERT_EQ(image.ids[0], 0x0001);

    EnhancedIdentity before;
    ASSERT_TRUE(readEnhancedIdentity(rig.s, enhancedEntry(true), before));
    ASSERT_TRUE(writeEnhanced(rig.s, rig.facts, image, enhancedEntry(true)));
    EnhancedImage back;
    ASSERT_TRUE(readEnhanced(rig.s, rig.facts, back, enhancedEntry(true)));
    ASSERT_TRUE(save(dir.file("back.hex"), rig.facts, back));

    EnhancedImage again = erasedEnhancedImage(rig.facts);
    ASSERT_TRUE(load(dir.file("back.hex"), rig.facts, again));
    EXPECT_EQ(again.program, image.program);
    EXPECT_EQ(again.ids, image.ids);
    EXPECT_EQ(again.config1, image.config1);
    EXPECT_EQ(again.config2 & rig.facts.config2Mask.value,
              image.config2 & rig.facts.config2Mask.value);
    EXPECT_EQ(again.data, image.data);

    EnhancedIdentity after;
    ASSERT_TRUE(readEnhancedIdentity(rig.s, enhancedEntry(true), after));
    EXPECT_EQ(after.calibration, before.calibration);
    EXPECT_EQ(rig.violationText(), "");
    EXPECT_FALSE(rig.mclrEverAtVpp());

    if (chip.inGpsim && installed("gpsim")) {
        EXPECT_EQ(registerAfterRunning(dir.path(), chip, "prog.hex"), "5a");
        EXPECT_EQ(registerAfterRunning(dir.path(), chip, "back.hex"), "5a");
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, EnhancedGpasm, ::testing::ValuesIn(kChips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnhancedHex, ARecordOutsideTheWindowsOrABadChecksumLeavesTheImage) {
    const EnhancedChip& chip = *findEnhancedChip("PIC12F1840");
    struct Case {
        const char* what;
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {"a word past the 4 K words", ":020000040000FA\n:02200000FF3FA0\n:00000001FF\n", false},
        {"a bad checksum", ":0200000000300E\n:00000001FF\n", false},
        {"the last word", ":020000040000FA\n:021FFE005A3453\n:00000001FF\n", true},
        {"the device ID, ignored", ":020000040001F9\n:02000C000027CB\n:00000001FF\n", true},
        {"a calibration word, the chip's own", ":020000040001F9\n:020012002A1EA4\n:00000001FF\n",
         false},
    };
    for (const Case& c : cases) {
        burnet::test::TempDir dir;
        const std::string path = dir.file("f.hex");
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputs(c.text, f);
            std::fclose(f);
        }
        EnhancedImage image = erasedEnhancedImage(chip);
        image.program[0] = 0x0123;
        const EnhancedImage before = image;
        EXPECT_EQ(load(path, chip, image), c.read) << c.what;
        if (!c.read) {
            EXPECT_EQ(image.program, before.program) << c.what;
        }
    }
}

}  // namespace
}  // namespace burnet::sim
