// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli on COM3 mapped to the programmer board's firmware running in
// simavr (burnet-firmware-rig): whole images written and read back through
// the firmware's machine code, the emulated chip checking every line change.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CliTestSupport.h"
#include "ServedProgram.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

// One INHX8M record of data bytes at a file byte address.
std::string hexRecord(uint32_t address, const std::vector<uint8_t>& bytes) {
    char text[16];
    std::string record = ":";
    uint32_t sum = static_cast<uint32_t>(bytes.size()) + (address >> 8) + (address & 0xFF);
    std::snprintf(text, sizeof text, "%02X%04X00", static_cast<unsigned>(bytes.size()),
                  static_cast<unsigned>(address));
    record += text;
    for (uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", b);
        record += text;
        sum += b;
    }
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>((0x100 - (sum & 0xFF)) & 0xFF));
    return record + text + "\r\n";
}

// Every program word, the ID words, the configuration word and every data
// cell, each with a value of its own.
std::string fullImageHex(uint32_t words, uint16_t configWord) {
    std::string text;
    auto words16 = [&](uint32_t address, uint32_t count, auto value) {
        for (uint32_t w = 0; w < count; w += 8) {
            std::vector<uint8_t> bytes;
            for (uint32_t k = w; k < w + 8 && k < count; ++k) {
                const uint16_t v = value(k);
                bytes.push_back(static_cast<uint8_t>(v & 0xFF));
                bytes.push_back(static_cast<uint8_t>(v >> 8));
            }
            text += hexRecord(address + 2 * w, bytes);
        }
    };
    words16(0, words,
            [](uint32_t w) { return static_cast<uint16_t>((w * 0x2D + 0x1357) & 0x3FFF); });
    words16(0x4000, 4, [](uint32_t k) { return static_cast<uint16_t>(0x0A + k); });
    words16(0x400E, 1, [configWord](uint32_t) { return configWord; });
    words16(0x4200, 64, [](uint32_t c) { return static_cast<uint16_t>(0xA5 ^ (c * 3)); });
    return text + ":00000001FF\r\n";
}

TEST(FirmwareRig, AFullImageWrittenThroughTheFirmwareReadsBackIdentical) {
    struct Case {
        const char* chip;
        uint32_t words;
    };
    for (const Case& c : {Case{"16F84", 1024}, Case{"16F83", 512}}) {
        SCOPED_TRACE(c.chip);
        TempDir dir;
        writeBytes(dir.file("full.hex"), fullImageHex(c.words, 0x3FF5));
        ServedProgram rig(BURNET_FIRMWARE_RIG, dir.path(), {"--chip", c.chip});
        ASSERT_FALSE(rig.slavePath().empty());
        const std::map<std::string, std::string> env = {{"BURNET_COM3", rig.slavePath()}};
        auto cli = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--port", "com3", "--device", c.chip});
            return runCliProgram(args, dir.path(), env);
        };
        const RunResult written = cli({"--yes", "write", "full.hex"});
        ASSERT_EQ(written.exit, 0) << written.err;
        const RunResult read = cli({"read", "back.hex"});
        ASSERT_EQ(read.exit, 0) << read.err;
        EXPECT_NE(read.err.find("Reading config complete..."), std::string::npos) << read.err;

        const HexContents back = hexContents(dir.file("back.hex"));
        size_t compared = 0;
        for (const auto& [offset, value] : hexContents(dir.file("full.hex"))) {
            ASSERT_EQ(back.count(offset), 1u) << std::hex << offset;
            ASSERT_EQ(back.at(offset), value) << std::hex << offset;
            ++compared;
        }
        EXPECT_EQ(compared, 2 * c.words + 2 * 4 + 2 + 64);
        // The rig's exit status says whether the chip saw a timing violation.
        EXPECT_EQ(rig.stop(), 0);
    }
}

}  // namespace
}  // namespace burnet::cli::test
