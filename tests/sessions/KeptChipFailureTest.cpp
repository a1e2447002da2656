// SPDX-License-Identifier: GPL-3.0-or-later
// A chip operation whose work the emulated chip's file could not keep has
// failed, as one whose port failed has: a box in the style of the others, no
// completion text, the session aborted, and the file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "chip/ChipOperations.h"
#include "chip/Sessions.h"
#include "chip/State.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "sim/ChipFile.h"
#include "sim/SimPort.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace burnet {
namespace {

class KeptChipFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        // A chip with something in every memory, so that each operation changes it.
        sim::EmulatedChip filled(sim::ChipKind::PIC16F84);
        for (uint32_t w = 0; w < filled.programWords(); ++w) {
            filled.setProgramWord(w, static_cast<uint16_t>(w * 3));
        }
        filled.setConfigWord(0x2000, 0x0123);
        filled.setDataCell(0, 0x00);
        bytes = sim::encodeChipFile(filled);
        test::writeBytes(file, bytes);
        port = sim::openSimPort(sim::SimMapping{file, sim::ChipKind::PIC16F84}, clock, failure);
        ASSERT_NE(port, nullptr) << failure.reason;
        // Nobody may write it now: every change the chip makes cannot be kept.
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        s.portAddress = 0x278;
        ui.device = 1;
        for (size_t i = 0; i < kImageSize; ++i) {
            s.image.put(i, static_cast<uint8_t>(i & 0x3F));
        }
        for (uint32_t k = 0; k < 16; ++k) {  // words the chip keeps, 0 where it has none
            s.image.putWord(configOffset(0x2000 + k), k < 4 ? 0x3F00 + k : k == 7 ? 0x3FF2 : 0);
        }
    }
    void TearDown() override { EXPECT_EQ(test::readBytes(file), bytes); }

    std::string saveBox() const {
        return "Fatal error:\n\nThe emulated chip's memory was not saved:\n" + file +
               " is read-only; it was not replaced !!!\n\n";
    }

    test::TempDir dir;
    std::string file = dir.file("chip.sim");
    std::string bytes;
    VirtualClock clock;
    PortOpenFailure failure;
    std::unique_ptr<PortIo> port;
    PortBank ports{[this](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> {
        return std::make_unique<BorrowedPort>(*port);
    }};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
};

TEST_F(KeptChipFailureTest, EachOperationThatChangesTheChipFailsWithABox) {
    struct Case {
        const char* name;
        void (*run)(State&);
        const char* startText;
    };
    const Case cases[] = {
        {"erase", eraseChip, "Chip erase procedure"},
        {"write code", [](State& st) { writeCode(st, 1024); }, "Writing Buffer into Code Mem..."},
        {"write data", writeData, "Writing Buffer to Data Area..."},
        {"write config", writeConfig, "Writing Configmem from Buffer..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        ui.statuses.clear();
        s.sessionFailed = 0;
        c.run(s);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, saveBox());
        EXPECT_EQ(ui.boxes[0].title, "Burnet Error");
        EXPECT_EQ(ui.boxes[0].style, BoxStyle::Error);
        EXPECT_FALSE(ui.boxes[0].owned);
        EXPECT_EQ(ui.statuses, std::vector<std::string>{c.startText});
        EXPECT_EQ(s.sessionFailed, 1);
        EXPECT_EQ(s.linkTimeout, 1);
    }
}

TEST_F(KeptChipFailureTest, AWriteSessionEndsAbortedNotComplete) {
    WriteSession(s);
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    EXPECT_TRUE(ui.callsStartingWith("status Writing config complete...").empty());
    EXPECT_TRUE(ui.callsStartingWith("status Writing Code complete...").empty());
    EXPECT_EQ(s.sessionFailed, 1);
    ASSERT_GE(ui.boxes.size(), 2u);  // the confirmation, then the file
    EXPECT_EQ(ui.boxes[1].text, saveBox());
}

TEST_F(KeptChipFailureTest, AReadChangesNothingAndSucceeds) {
    ReadSession(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(ui.lastStatus(), "Reading config complete...");
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(s.image.word(codeOffset(5)), 15);
    EXPECT_EQ(s.image.word(configOffset(0x2000)), 0x0123);
}

}  // namespace
}  // namespace burnet
