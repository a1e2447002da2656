// SPDX-License-Identifier: GPL-3.0-or-later
// A printer port that cannot be opened is an error the user sees, once per
// chip operation, and the operation stops without touching the image.

#include <gtest/gtest.h>

#include "chip/ChipOperations.h"
#include "link/LineDriver.h"
#include "link/ProgrammerLink.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

class PortFailureTest : public ::testing::Test {
protected:
    int opens = 0;
    VirtualClock clock;
    PortBank ports{[this](uint32_t, PortOpenFailure& why) -> std::unique_ptr<PortIo> {
        ++opens;
        why = {"/dev/parport0", "Permission denied",
               "Add your user to the group lp and log in again."};
        return nullptr;
    }};
    test::ScriptedUi ui;
    State s{clock, ports, ui};

    void SetUp() override { s.portAddress = 0x378; }
};

TEST_F(PortFailureTest, BoxNamesAddressDeviceReasonAndHint) {
    enterProgramMode(s);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Burnet Error");
    EXPECT_EQ(ui.boxes[0].style, BoxStyle::Error);
    EXPECT_FALSE(ui.boxes[0].owned);
    EXPECT_EQ(ui.boxes[0].text,
              "Fatal error:\n\nCould not open printer port 0x378 (/dev/parport0):\n"
              "Permission denied !!!\n\nAdd your user to the group lp and log in again.\n\n");
    EXPECT_EQ(s.linkTimeout, 1);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(clock.sleptMs(), 0u);
}

TEST_F(PortFailureTest, EveryChipOperationStopsAtItsFirstTestPoint) {
    struct Case {
        const char* name;
        void (*run)(State&);
        const char* startText;
    };
    const Case cases[] = {
        {"erase", eraseChip, "Chip erase procedure"},
        {"read code", [](State& st) { readCode(st, 1024); }, "Reading Code Area into Buffer..."},
        {"write code", [](State& st) { writeCode(st, 1024); }, "Writing Buffer into Code Mem..."},
        {"read data", readData, "Reading Data Area into Buffer..."},
        {"write data", writeData, "Writing Buffer to Data Area..."},
        {"read config", readConfig, "Reading Configmem into Buffer..."},
        {"write config", writeConfig, "Writing Configmem from Buffer..."},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < kImageSize; ++i) {
            s.image.put(i, static_cast<uint8_t>(i * 7));
        }
        ui.boxes.clear();
        ui.statuses.clear();
        ui.progress.clear();
        s.sessionFailed = 0;
        c.run(s);
        EXPECT_EQ(ui.boxes.size(), 1u) << c.name;
        EXPECT_EQ(ui.statuses, std::vector<std::string>{c.startText}) << c.name;
        EXPECT_TRUE(ui.progress.empty()) << c.name;
        EXPECT_EQ(s.sessionFailed, 1) << c.name;
        for (size_t i = 0; i < kImageSize; ++i) {
            ASSERT_EQ(s.image.at(i), static_cast<uint8_t>(i * 7)) << c.name << " byte " << i;
        }
    }
}

TEST_F(PortFailureTest, AFailedOpenIsTriedAgainAtTheNextUse) {
    eraseChip(s);
    const int afterFirst = opens;
    eraseChip(s);
    EXPECT_GT(opens, afterFirst);
}

TEST(PortFailureText, LeavesOutWhatIsNotKnown) {
    EXPECT_EQ(
        portOpenFailureText(0x3BC, PortOpenFailure{"", "no parallel port at this address", ""}),
        "Fatal error:\n\nCould not open printer port 0x3BC:\n"
        "no parallel port at this address !!!\n\n");
}

}  // namespace
}  // namespace burnet
