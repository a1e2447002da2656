// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli on the enhanced mid-range chips through the programmer board's
// firmware in simavr: gpasm's programs for the 12F1840, 16F1825 and 16F1847
// written in the board's row frames, verified and read back identical, by
// the "MCHP" key and at 9 V (VPP first), the calibration words as they
// were. The emulated chip records a VPP above its 9 V as a violation, which
// fails the rig's exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "CliTestSupport.h"
#include "ServedProgram.h"
#include "files/EnhancedHex.h"

namespace burnet::cli::test {
namespace {

struct Case {
    const char* name;
    const char* processor;
    bool byKey;
};

constexpr Case kCases[] = {
    {"12F1840", "p12f1840", true},  {"12F1840", "p12f1840", false}, {"16F1825", "p16f1825", true},
    {"16F1825", "p16f1825", false}, {"16F1847", "p16f1847", true},  {"16F1847", "p16f1847", false},
};

EnhancedImage imageOf(const std::string& path, const EnhancedChip& chip) {
    EnhancedImage image = erasedEnhancedImage(chip);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string error;
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        EXPECT_TRUE(readEnhancedHex(file, chip, image, error)) << error;
        std::fclose(file);
    }
    return image;
}

std::string calibrationLine(const std::string& dump) {
    const size_t at = dump.find("Calibration words:");
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

class EnhancedFirmware : public ::testing::TestWithParam<Case> {};

TEST_P(EnhancedFirmware, WrittenVerifiedAndReadBackThroughTheBoard) {
    if (!haveGpasm()) {
        GTEST_SKIP() << "gpasm is not installed";
    }
    const Case& c = GetParam();
    const EnhancedChip& chip = *findEnhancedChip(c.name);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string assemble = "cd '" + dir.path() + "' && gpasm -q -p " + c.processor +
                                 " -a inhx32 -D VALUE=0x5A -o prog.hex '" BURNET_SUPPORT_FIXTURES
                                 "/enhanced.asm'";
    ASSERT_EQ(std::system(assemble.c_str()), 0);
    ServedProgram rig(BURNET_FIRMWARE_RIG, dir.path(), {"--chip", c.name});
    ASSERT_FALSE(rig.slavePath().empty());
    const std::map<std::string, std::string> env = {{"BURNET_COM3", rig.slavePath()}};
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "com3", "--device", c.name});
        if (c.byKey) {
            args.insert(args.begin(), "--lvp");
        }
        return runCliProgram(args, dir.path(), env);
    };
    const RunResult first = cli({"dump"});
    ASSERT_EQ(first.exit, 0) << first.err;
    const std::string calibration = calibrationLine(first.out);
    ASSERT_FALSE(calibration.empty());

    const RunResult written = cli({"--yes", "write", "prog.hex"});
    ASSERT_EQ(written.exit, 0) << written.err;
    const RunResult verified = cli({"verify", "prog.hex"});
    EXPECT_EQ(verified.exit, 0) << verified.err;
    const RunResult read = cli({"read", "back.hex"});
    ASSERT_EQ(read.exit, 0) << read.err;
    const EnhancedImage wanted = imageOf(dir.file("prog.hex"), chip);
    const EnhancedImage back = imageOf(dir.file("back.hex"), chip);
    EXPECT_EQ(back.program, wanted.program);
    EXPECT_EQ(back.program.back(), 0x345A);
    EXPECT_EQ(back.ids, wanted.ids);
    EXPECT_EQ(back.config1, wanted.config1);
    EXPECT_EQ(back.config2 & chip.config2Mask.value, wanted.config2 & chip.config2Mask.value);
    EXPECT_EQ(back.data, wanted.data);
    EXPECT_EQ(calibrationLine(cli({"dump"}).out), calibration);
    // The rig's exit status: no timing violation, no VPP above 9 V.
    EXPECT_EQ(rig.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, EnhancedFirmware, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             return std::string(info.param.name) +
                                    (info.param.byKey ? "ByTheKey" : "At9V");
                         });

}  // namespace
}  // namespace burnet::cli::test
