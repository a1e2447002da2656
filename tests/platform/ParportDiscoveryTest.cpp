// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ParportDiscovery.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TempTree.h"

namespace burnet {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

struct DiscoveryCase {
    const char* name;
    Files files;  // relative to the proc root
    uint32_t base;
    std::optional<int> parport;  // the N expected, or no match
};

const std::string kSys = "sys/dev/parport/";

const DiscoveryCase kCases[] = {
    {"first number matches", {{kSys + "parport0/base-addr", "888\t1912\n"}}, 0x378, 0},
    {"second number is not the base", {{kSys + "parport0/base-addr", "1912\t888\n"}}, 0x378, {}},
    {"shorter number is no prefix match", {{kSys + "parport0/base-addr", "888\t1912\n"}}, 88, {}},
    {"longer number is no match", {{kSys + "parport0/base-addr", "8880\t0\n"}}, 0x378, {}},
    {"decimal text is not read as hex", {{kSys + "parport0/base-addr", "378\t0\n"}}, 0x378, {}},
    {"decimal text gives its decimal value", {{kSys + "parport0/base-addr", "378\t0\n"}}, 378, 0},
    {"only number in the file", {{kSys + "parport0/base-addr", "  956\n"}}, 0x3BC, 0},
    {"number glued to text is no match", {{kSys + "parport0/base-addr", "888x\t0\n"}}, 0x378, {}},
    {"huge number is no match",
     {{kSys + "parport0/base-addr", "99999999999999999999999999\t0\n"}},
     0x378,
     {}},
    {"empty file is no match", {{kSys + "parport0/base-addr", ""}}, 0x378, {}},
    {"several ports: the second",
     {{kSys + "parport0/base-addr", "888\t1912\n"},
      {kSys + "parport1/base-addr", "632\t1656\n"},
      {kSys + "parport2/base-addr", "956\t0\n"}},
     0x278,
     1},
    {"several ports: the third",
     {{kSys + "parport0/base-addr", "888\t1912\n"},
      {kSys + "parport1/base-addr", "632\t1656\n"},
      {kSys + "parport2/base-addr", "956\t0\n"}},
     0x3BC,
     2},
    {"the lowest number wins, not the first name in text order",
     {{kSys + "parport10/base-addr", "632\t0\n"}, {kSys + "parport2/base-addr", "632\t0\n"}},
     0x278,
     2},
    {"folders not named parportN are ignored",
     {{kSys + "default/base-addr", "888\n"}, {kSys + "parportx/base-addr", "888\n"}},
     0x378,
     {}},
    {"ioports when the sysctl tree is missing",
     {{"ioports",
       "0000-0cf7 : PCI Bus 0000:00\n  0000-001f : dma1\n  0378-037a : parport0\n"
       "  0778-077a : parport0\n"}},
     0x378,
     0},
    {"ioports start address is hex", {{"ioports", "  0278-027a : parport1\n"}}, 0x278, 1},
    {"ioports hex is not read as decimal", {{"ioports", "  0278-027a : parport1\n"}}, 278, {}},
    {"ioports upper-case hex", {{"ioports", "03BC-03BE : parport2\n"}}, 0x3BC, 2},
    {"ioports when no sysctl entry matches",
     {{kSys + "parport0/base-addr", "632\t0\n"}, {"ioports", "  0378-037a : parport3\n"}},
     0x378,
     3},
    {"ioports other owners are ignored",
     {{"ioports", "  0378-037a : parport_pc\n  0378-037a : lp0\n"}},
     0x378,
     {}},
    {"ioports hidden addresses are no match", {{"ioports", "  0000-0000 : parport0\n"}}, 0, {}},
    {"ioports end address does not count", {{"ioports", "  0376-0378 : parport0\n"}}, 0x378, {}},
    {"nothing published", {}, 0x378, {}},
};

void PrintTo(const DiscoveryCase& c, std::ostream* os) {
    *os << c.name;
}

class ParportDiscovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(ParportDiscovery, FindsTheDeviceByItsBaseAddress) {
    const DiscoveryCase& c = GetParam();
    testing::TempTree proc;
    proc.makeFolder(".");
    for (const auto& [path, text] : c.files) {
        proc.write(path, text);
    }
    PortOpenFailure failure;
    const std::optional<std::string> device =
        findParportDevice(c.base, proc.root().string(), "/fake/dev", failure);
    if (c.parport) {
        ASSERT_TRUE(device.has_value()) << failure.reason;
        EXPECT_EQ(*device, "/fake/dev/parport" + std::to_string(*c.parport));
    } else {
        EXPECT_FALSE(device.has_value()) << device.value_or("");
        EXPECT_FALSE(failure.reason.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, ParportDiscovery, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DiscoveryCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(ParportDiscoveryFailure, NamesTheAddressAndHowToMapThePortByHand) {
    testing::TempTree proc;
    proc.write(kSys + "parport0/base-addr", "888\t1912\n");
    PortOpenFailure failure;
    EXPECT_FALSE(findParportDevice(0x3BC, proc.root().string(), "/dev", failure).has_value());
    EXPECT_NE(failure.reason.find("0x3BC"), std::string::npos) << failure.reason;
    EXPECT_NE(failure.hint.find("parport_pc"), std::string::npos) << failure.hint;
    EXPECT_NE(failure.hint.find("BURNET_LPT_3BC="), std::string::npos) << failure.hint;
    EXPECT_TRUE(failure.device.empty());
}

TEST(ParportDiscoveryFailure, AMissingProcRootIsNoMatchNotACrash) {
    PortOpenFailure failure;
    EXPECT_FALSE(findParportDevice(0x378, "/nonexistent/burnet/proc", "/dev", failure).has_value());
    EXPECT_NE(failure.reason.find("0x378"), std::string::npos);
}

}  // namespace
}  // namespace burnet
