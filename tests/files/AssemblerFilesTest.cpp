// SPDX-License-Identifier: GPL-3.0-or-later
// Files as an assembler writes them: gpasm assembles a small program with
// code, ID locations, the configuration word and all 64 EEPROM cells, as
// INHX8M and as INHX32, and both must load every byte where it belongs.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/HexTestSupport.h"
#include "support/TempDir.h"

namespace burnet {
namespace {

// What fixtures/sample.asm assembles to, as image bytes.
std::map<size_t, uint8_t> sampleImage() {
    std::map<size_t, uint8_t> image;
    auto word = [&](size_t offset, uint16_t value) {
        image[offset] = static_cast<uint8_t>(value >> 8);
        image[offset + 1] = static_cast<uint8_t>(value & 0xFF);
    };
    const std::pair<uint32_t, uint16_t> code[] = {
        {0, 0x3055}, {1, 0x008C}, {2, 0x2805},     {5, 0x018D},
        {6, 0x0000}, {7, 0x2805}, {0x3FF, 0x3ABC},
    };
    for (const auto& [address, value] : code) {
        word(codeOffset(address), value);
    }
    for (uint32_t i = 0; i < 20; ++i) {
        word(codeOffset(0x100 + i),
             static_cast<uint16_t>(i < 16 ? i * 0x111 : 0x1000 + (i - 16) * 0x111));
    }
    for (uint32_t n = 0; n < 4; ++n) {
        word(configOffset(0x2000 + n), static_cast<uint16_t>(n + 1));  // __idlocs 0x1234
    }
    word(configOffset(0x2007), 0x3FF1);
    for (uint32_t c = 0; c < 64; ++c) {
        image[dataOffset(c)] = static_cast<uint8_t>(7 * c + 3);
    }
    return image;
}

class AssemblerFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(AssemblerFiles, LoadEveryByteWhereItBelongs) {
    if (std::system("command -v gpasm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gpasm (package gputils) is not installed";
    }
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string command = "cd '" + dir.path() + "' && gpasm -q " + GetParam() +
                                " -o sample.hex '" BURNET_FILES_FIXTURES "/sample.asm'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string file = test::readBytes(dir.file("sample.hex"));
    ASSERT_FALSE(file.empty());

    test::HexLoad h;
    h.load(file);
    EXPECT_EQ(h.changed(), sampleImage());
    EXPECT_EQ(h.status(), test::kStatusBefore);
}

INSTANTIATE_TEST_SUITE_P(Formats, AssemblerFiles, ::testing::Values("-a inhx8m", "-a inhx32"),
                         [](const auto& info) { return info.index == 0 ? "Inhx8m" : "Inhx32"; });

}  // namespace
}  // namespace burnet
