// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrinterPortOpener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FakePorts.h"
#include "TempTree.h"
#include "platform/DirectIoPort.h"
#include "platform/ErrnoText.h"

namespace burnet {
namespace {

using Variables = std::map<std::string, std::string>;

// A proc tree that lists parport0 at 0x378, and an empty dev folder, so that
// discovery finds a device that cannot be opened: its failure shows that
// discovery was the path taken.
class PrinterPortOpenerTest : public ::testing::Test {
protected:
    PrinterPortOpenerTest() { tree_.write("proc/sys/dev/parport/parport0/base-addr", "888\t0\n"); }

    PortEnvironment environment(Variables variables) const {
        PortEnvironment env;
        env.lookup = [variables](const std::string& name) -> std::optional<std::string> {
            const auto it = variables.find(name);
            if (it == variables.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        env.procRoot = tree_.path("proc");
        env.devRoot = tree_.path("dev");
        return env;
    }

    // Opens base through an opener over the given variables and the counting factory.
    std::unique_ptr<PortIo> open(const Variables& variables, uint32_t base) {
        PortOpener opener = makePrinterPortOpener(
            environment(variables), [this](const std::string& value, PortOpenFailure& failure) {
                return sim_(value, failure);
            });
        return opener(base, failure_);
    }

    std::string discoveredDevice() const { return tree_.path("dev/parport0"); }

    testing::TempTree tree_;
    testing::CountingSimFactory sim_;
    PortOpenFailure failure_;
};

struct SimMappingCase {
    Variables variables;
    uint32_t base;
    std::string value;  // what the factory must be handed
};

const SimMappingCase kSimMappings[] = {
    {{{"BURNET_LPT_378", "sim"}}, 0x378, "sim"},
    {{{"BURNET_LPT_378", "sim:/tmp/chip.bin"}}, 0x378, "sim:/tmp/chip.bin"},
    {{{"BURNET_LPT_278", "sim,16F83"}}, 0x278, "sim,16F83"},
    {{{"BURNET_LPT_3BC", "sim:chip.bin,16C84"}}, 0x3BC, "sim:chip.bin,16C84"},
    {{{"BURNET_LPT_3bc", "sim"}}, 0x3BC, "sim"},
    {{{"BURNET_LPT_3BC", "sim:upper"}, {"BURNET_LPT_3bc", "sim:lower"}}, 0x3BC, "sim:upper"},
    {{{"BURNET_LPT_3BC", ""}, {"BURNET_LPT_3bc", "sim:lower"}}, 0x3BC, "sim:lower"},
    // A mapping wins over the device discovery would find at 0x378.
    {{{"BURNET_LPT_378", "sim"}, {"BURNET_LPT_278", "/dev/parport1"}}, 0x378, "sim"},
};

TEST_F(PrinterPortOpenerTest, SimMappingsGoToTheFactoryWithTheirWholeValue) {
    for (const SimMappingCase& c : kSimMappings) {
        SCOPED_TRACE(c.value);
        sim_.values.clear();
        std::unique_ptr<PortIo> port = open(c.variables, c.base);
        ASSERT_NE(port, nullptr) << failure_.reason;
        EXPECT_EQ(port.get(), sim_.lastPort);
        EXPECT_EQ(sim_.values, std::vector<std::string>{c.value});
    }
}

TEST_F(PrinterPortOpenerTest, WithoutAMappingForThisBaseDiscoveryIsUsed) {
    const Variables cases[] = {
        {},
        {{"BURNET_LPT_378", ""}},
        {{"BURNET_LPT_278", "sim"}},
        {{"BURNET_LPT_0378", "sim"}, {"BURNET_LPT_888", "sim"}},
    };
    for (const Variables& variables : cases) {
        std::unique_ptr<PortIo> port = open(variables, 0x378);
        EXPECT_EQ(port, nullptr);
        EXPECT_EQ(failure_.device, discoveredDevice());
        EXPECT_EQ(failure_.reason, errnoText(ENOENT));
        EXPECT_NE(failure_.hint.find("sudo modprobe ppdev"), std::string::npos) << failure_.hint;
    }
    EXPECT_TRUE(sim_.values.empty());
}

TEST_F(PrinterPortOpenerTest, ANullLookupMeansNoMapping) {
    PortEnvironment env = environment({});
    env.lookup = nullptr;
    PortOpenFailure failure;
    EXPECT_EQ(makePrinterPortOpener(env, nullptr)(0x378, failure), nullptr);
    EXPECT_EQ(failure.device, discoveredDevice());
}

TEST_F(PrinterPortOpenerTest, NoDeviceAtTheBaseIsAFailureNamingTheAddress) {
    EXPECT_EQ(open({}, 0x278), nullptr);
    EXPECT_NE(failure_.reason.find("0x278"), std::string::npos) << failure_.reason;
    EXPECT_NE(failure_.hint.find("BURNET_LPT_278"), std::string::npos) << failure_.hint;
}

TEST_F(PrinterPortOpenerTest, ADevicePathMappingOpensThatDevice) {
    const std::string mapped = tree_.path("dev/parport7");
    EXPECT_EQ(open({{"BURNET_LPT_378", mapped}}, 0x378), nullptr);
    EXPECT_EQ(failure_.device, mapped);
    EXPECT_EQ(failure_.reason, errnoText(ENOENT));
    EXPECT_NE(failure_.hint.find("sudo modprobe ppdev"), std::string::npos) << failure_.hint;
    EXPECT_NE(failure_.hint.find("BURNET_LPT_378"), std::string::npos) << failure_.hint;

    tree_.write("dev/parport7", "a regular file");
    EXPECT_EQ(open({{"BURNET_LPT_378", mapped}}, 0x378), nullptr);
    EXPECT_EQ(failure_.reason, errnoText(ENOTTY));
    EXPECT_TRUE(sim_.values.empty());
}

TEST_F(PrinterPortOpenerTest, DirectMappingUsesDirectAccessAndNeverDiscovery) {
    std::unique_ptr<PortIo> port = open({{"BURNET_LPT_378", "direct"}}, 0x378);
    // Whether this process may touch I/O ports depends on the machine; only
    // a failure can be checked in full. The port, if granted, is not touched.
    if (!port) {
        EXPECT_EQ(failure_.device, kDirectIoDevice);
        EXPECT_FALSE(failure_.reason.empty());
        EXPECT_FALSE(failure_.hint.empty());
    } else {
        EXPECT_NE(dynamic_cast<DirectIoPort*>(port.get()), nullptr);
    }
    EXPECT_TRUE(sim_.values.empty());
}

TEST_F(PrinterPortOpenerTest, SimMappingWithoutAFactoryFailsClearly) {
    PortOpenFailure failure;
    PortOpener opener = makePrinterPortOpener(environment({{"BURNET_LPT_378", "sim,16F84"}}), {});
    EXPECT_EQ(opener(0x378, failure), nullptr);
    EXPECT_EQ(failure.reason, "the emulated adapter is not available in this program");
    EXPECT_EQ(failure.device, "sim,16F84");
}

TEST_F(PrinterPortOpenerTest, AFailingFactoryKeepsItsReason) {
    sim_.fail = true;
    EXPECT_EQ(open({{"BURNET_LPT_378", "sim:missing.bin"}}, 0x378), nullptr);
    EXPECT_EQ(failure_.reason, "cannot read the chip file");
    EXPECT_EQ(failure_.device, "sim:missing.bin");
}

TEST(LptMappingVariable, NamesTheBaseInUpperCaseHex) {
    EXPECT_EQ(lptMappingVariable(0x378), "BURNET_LPT_378");
    EXPECT_EQ(lptMappingVariable(0x278), "BURNET_LPT_278");
    EXPECT_EQ(lptMappingVariable(0x3BC), "BURNET_LPT_3BC");
}

TEST(SystemPortEnvironment, ReadsTheProcessEnvironment) {
    ASSERT_EQ(setenv("BURNET_LPT_ABC", "sim:x", 1), 0);
    const PortEnvironment env = systemPortEnvironment();
    EXPECT_EQ(env.lookup("BURNET_LPT_ABC"), std::optional<std::string>("sim:x"));
    unsetenv("BURNET_LPT_ABC");
    EXPECT_EQ(env.lookup("BURNET_LPT_ABC"), std::nullopt);
    EXPECT_EQ(env.procRoot, "/proc");
    EXPECT_EQ(env.devRoot, "/dev");
}

}  // namespace
}  // namespace burnet
