// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortBank.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FakePorts.h"
#include "TempTree.h"
#include "platform/PrinterPortOpener.h"

namespace burnet {
namespace {

// An opener that fails a given number of times, then hands out ports, and
// records each base it was asked for.
struct FlakyOpener {
    int failuresLeft = 0;
    std::vector<uint32_t> asked;
    int destroyed = 0;

    PortOpener opener() {
        return [this](uint32_t base, PortOpenFailure& failure) -> std::unique_ptr<PortIo> {
            asked.push_back(base);
            if (failuresLeft > 0) {
                --failuresLeft;
                failure = {"/dev/parport0", "Device or resource busy", "close the other program"};
                return nullptr;
            }
            return std::make_unique<testing::MemoryPort>(&destroyed);
        };
    }
};

TEST(PortBank, AFailedOpenIsReportedAndTriedAgainAtTheNextUse) {
    FlakyOpener flaky;
    flaky.failuresLeft = 1;
    PortBank bank(flaky.opener());

    PortOpenFailure failure;
    EXPECT_EQ(bank.acquire(0x378, &failure), nullptr);
    EXPECT_FALSE(bank.isOpen());
    EXPECT_EQ(failure.device, "/dev/parport0");
    EXPECT_EQ(failure.reason, "Device or resource busy");

    EXPECT_NE(bank.acquire(0x378, &failure), nullptr);
    EXPECT_TRUE(bank.isOpen());
    EXPECT_EQ(flaky.asked, (std::vector<uint32_t>{0x378, 0x378}));
}

TEST(PortBank, KeepsThePortOpenUntilAnotherBaseIsAsked) {
    FlakyOpener flaky;
    PortBank bank(flaky.opener());

    PortIo* first = bank.acquire(0x378);
    ASSERT_NE(first, nullptr);
    first->writeData(0x5A);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bank.acquire(0x378), first);
    }
    EXPECT_EQ(first->readData(), 0x5A);  // the same port, never reopened
    EXPECT_EQ(flaky.asked.size(), 1u);
    EXPECT_EQ(flaky.destroyed, 0);

    ASSERT_NE(bank.acquire(0x278), nullptr);
    EXPECT_EQ(flaky.destroyed, 1);  // the old port is closed before the new one is used
    EXPECT_EQ(flaky.asked, (std::vector<uint32_t>{0x378, 0x278}));

    bank.release();
    EXPECT_FALSE(bank.isOpen());
    EXPECT_EQ(flaky.destroyed, 2);
    ASSERT_NE(bank.acquire(0x278), nullptr);
    EXPECT_EQ(flaky.asked.size(), 3u);
}

TEST(PortBank, AFailureOnTheNewBaseLeavesNoPortOpen) {
    FlakyOpener flaky;
    PortBank bank(flaky.opener());
    ASSERT_NE(bank.acquire(0x378), nullptr);
    flaky.failuresLeft = 1;
    EXPECT_EQ(bank.acquire(0x3BC), nullptr);
    EXPECT_FALSE(bank.isOpen());
    EXPECT_EQ(flaky.destroyed, 1);
    // Asking for the old base again opens it afresh.
    EXPECT_NE(bank.acquire(0x378), nullptr);
    EXPECT_EQ(flaky.asked, (std::vector<uint32_t>{0x378, 0x3BC, 0x378}));
}

TEST(PortBank, WithoutAnOpenerEveryUseFailsWithAReason) {
    PortBank bank(nullptr);
    PortOpenFailure failure;
    EXPECT_EQ(bank.acquire(0x378, &failure), nullptr);
    EXPECT_FALSE(failure.reason.empty());
}

// The real opener behind a bank: a port that could not be found at first is
// found once the user maps it, without restarting.
TEST(PortBank, PicksUpAMappingMadeAfterAFailedOpen) {
    testing::TempTree tree;
    tree.makeFolder("proc");
    std::map<std::string, std::string> variables;
    PortEnvironment env;
    env.lookup = [&variables](const std::string& name) -> std::optional<std::string> {
        const auto it = variables.find(name);
        return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    env.procRoot = tree.path("proc");
    env.devRoot = tree.path("dev");
    testing::CountingSimFactory sim;
    PortBank bank(makePrinterPortOpener(
        env, [&sim](const std::string& value, PortOpenFailure& f) { return sim(value, f); }));

    PortOpenFailure failure;
    EXPECT_EQ(bank.acquire(0x378, &failure), nullptr);
    EXPECT_NE(failure.reason.find("0x378"), std::string::npos) << failure.reason;

    variables["BURNET_LPT_378"] = "sim";
    PortIo* port = bank.acquire(0x378, &failure);
    ASSERT_NE(port, nullptr) << failure.reason;
    EXPECT_EQ(port, sim.lastPort);
    EXPECT_EQ(bank.acquire(0x378), port);
    EXPECT_EQ(sim.values.size(), 1u);
}

}  // namespace
}  // namespace burnet
