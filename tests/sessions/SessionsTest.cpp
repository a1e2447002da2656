// SPDX-License-Identifier: GPL-3.0-or-later
// Read and Write sessions over the emulated chip, in virtual time.

#include <algorithm>

#include "EmulatedBench.h"
#include "chip/FastWriteSession.h"
#include "chip/Sessions.h"
#include "chip/profiles/Pic16F8x.h"

namespace burnet {
namespace {

constexpr char kConfirmText[] =
    "You are about to write new data to the PIC.\n\nThis will overwrite the previous contents "
    "within the chip.\n\nAre you sure ?";

using SessionsTest = test::EmulatedBench;

TEST_F(SessionsTest, ReadWithBothBoxesFillsEveryAreaFromTheChip) {
    fillChip();
    ReadSession(s);
    EXPECT_EQ(ui.lastStatus(), "Reading config complete...");
    EXPECT_EQ(ui.statuses.front(), "Reading data from PIC 16F84...");
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(s.image.word(codeOffset(w)), chip.programWord(w)) << w;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(s.image.at(dataOffset(c)), chip.dataCell(c)) << c;
    }
    EXPECT_EQ(s.image.word(configOffset(0x2001)), 0x0101);
    EXPECT_EQ(s.image.word(configOffset(0x2007)), 0x3FF9);
    // Two session pauses and three programming-mode entries.
    EXPECT_EQ(clock.sleptMs(), 2u * 2000u + 3u * 1300u);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SessionsTest, ReadEndsWithTheFuseControlsAndAnOpenHexViewUpToDate) {
    fillChip();  // 0x3FF9: XT, watchdog off, power-up timer off on the F84, no CP
    ui.hexView = true;
    ReadSession(s);
    EXPECT_EQ(ui.hexViewRefreshes, 1);
    EXPECT_TRUE(ui.fuses[f8x::XT]);
    EXPECT_FALSE(ui.fuses[f8x::PWRTE]);
    EXPECT_FALSE(ui.fuses[f8x::CP]);
    EXPECT_TRUE(ui.fuses[f8x::WDTE] == false);

    ui.hexView = false;
    ui.calls.clear();
    ReadSession(s);
    EXPECT_EQ(ui.hexViewRefreshes, 1);
    EXPECT_FALSE(ui.callsStartingWith("fuse ").empty());
}

TEST_F(SessionsTest, WriteWithBothOptionsAsksErasesWritesAndVerifies) {
    fillChip();
    chip.setConfigWord(0x2007, 0x3FE9);  // code-protected: only the erase clears it
    fillImage();
    WriteSession(s);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, kConfirmText);
    EXPECT_EQ(ui.boxes[0].title, "Burnet Request");
    EXPECT_EQ(ui.boxes[0].style, BoxStyle::OkCancelQuestion);
    EXPECT_TRUE(ui.boxes[0].owned);
    EXPECT_EQ(ui.statuses.front(), "Chip erase procedure");
    EXPECT_EQ(ui.lastStatus(), "Writing config complete...");
    EXPECT_EQ(s.sessionFailed, 0);
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(chip.programWord(w), s.image.word(codeOffset(w))) << w;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(chip.dataCell(c), s.image.at(dataOffset(c))) << c;
    }
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF2);
    EXPECT_EQ(chip.configWord(0x2003), 0x3F03);
    // Erase, code, data and configuration: the waits a whole Write asks for.
    EXPECT_EQ(clock.sleptMs(), (1300u + 48u) + (2000u + 1300u + 1024u * 12u) +
                                   (2000u + 1300u + 64u * 12u) + (1300u + 16u * 12u));
}

TEST_F(SessionsTest, CancelledWriteChangesNothing) {
    fillChip();
    fillImage();
    setStatus(s, "before");
    ui.answers = {BoxAnswer::Cancel};
    const uint16_t word = chip.programWord(3);
    WriteSession(s);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.statuses.empty());
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(adapter.readData(), 0);
    EXPECT_EQ(chip.programWord(3), word);
    EXPECT_STREQ(s.statusText, "before");
    EXPECT_EQ(clock.nowNs(), 0u);
}

TEST_F(SessionsTest, WriteWithoutConfirmationDoesNotAsk) {
    fillImage();
    s.options.confirmWriting = 0;
    WriteSession(s);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.lastStatus(), "Writing config complete...");
}

TEST_F(SessionsTest, VerifyErrorInProgramStageSkipsTheRest) {
    fillImage();
    s.image.put(codeOffset(9), 0x80);  // bit 15 set: can never verify
    const uint8_t cell = chip.dataCell(0);
    WriteSession(s);
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_TRUE(ui.callsStartingWith("status Writing Buffer to Data Area").empty());
    EXPECT_TRUE(ui.callsStartingWith("status Writing Configmem").empty());
    EXPECT_EQ(chip.dataCell(0), cell);
    ASSERT_EQ(ui.boxes.size(), 2u);  // the confirmation, then the verify error
    EXPECT_EQ(ui.boxes[1].text, "Verify error during code programming !!!\n\n");
}

TEST_F(SessionsTest, NeitherBoxReadsAndWritesOnlyTheConfiguration) {
    fillChip();
    ui.codeMem = false;
    ui.dataMem = false;
    for (size_t i = 0; i < kImageSize; ++i) {
        s.image.put(i, 0x11);
    }
    ReadSession(s);
    EXPECT_EQ(clock.sleptMs(), 2000u + 1300u);
    for (size_t i = 0; i < kConfigArea; ++i) {
        ASSERT_EQ(s.image.at(i), 0x11) << i;
    }
    for (size_t i = kDataArea; i < kImageSize; ++i) {
        ASSERT_EQ(s.image.at(i), 0x11) << i;
    }
    EXPECT_EQ(s.image.word(configOffset(0x2007)), 0x3FF9);

    fillImage();
    ui.answers = {BoxAnswer::Ok};
    const uint16_t word = chip.programWord(0);
    ui.statuses.clear();
    WriteSession(s);
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{
                               "Writing data to PIC 16F84...", "Writing Configmem from Buffer...",
                               "Writing config complete...", "Writing config complete..."}));
    EXPECT_EQ(chip.programWord(0), word);
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF2);
}

TEST_F(SessionsTest, ProgressBarIsShownAroundEachStageOnly) {
    fillImage();
    WriteSession(s);
    ReadSession(s);
    // Each show is preceded by progress (100, 0); between a show and its hide
    // only the stage's own operation runs.
    std::vector<std::string> bar;
    for (size_t i = 0; i < ui.calls.size(); ++i) {
        const std::string& call = ui.calls[i];
        if (call == "progressbar show") {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(ui.calls[i - 1], "progress 100 0");
        }
        if (call.rfind("progressbar", 0) == 0 || call.rfind("status Writing Configmem", 0) == 0 ||
            call.rfind("status Chip erase procedure", 0) == 0) {
            bar.push_back(call);
        }
    }
    EXPECT_EQ(bar, (std::vector<std::string>{
                       "status Chip erase procedure", "status Chip erase procedure complete...",
                       "progressbar show", "progressbar hide",     // code
                       "progressbar show", "progressbar hide",     // data
                       "status Writing Configmem from Buffer...",  // runs hidden
                       "progressbar show", "progressbar hide",     // read code
                       "progressbar show", "progressbar hide",     // read data
                       "progressbar show", "progressbar hide"}));  // read config
}

TEST_F(SessionsTest, FailedReadStillRefreshesAndSyncs) {
    ui.hexView = true;
    s.portAddress = 0x278;
    PortBank failing{[](uint32_t, PortOpenFailure& why) -> std::unique_ptr<PortIo> {
        why.reason = "No such device";
        return nullptr;
    }};
    s.ports = &failing;
    ReadSession(s);
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    EXPECT_EQ(ui.boxes.size(), 1u);  // only the first stage tries the port
    EXPECT_EQ(ui.hexViewRefreshes, 1);
    EXPECT_FALSE(ui.callsStartingWith("fuse ").empty());
    EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "progressbar show"), 2);
    s.ports = &ports;
}

TEST_F(SessionsTest, FailedEraseStillRunsTheProgramStageAndSkipsTheRest) {
    fillChip();
    fillImage();
    const uint8_t cell = chip.dataCell(0);
    const uint16_t config = chip.configWord(0x2007);
    // The port cannot be opened for the erase, and opens for the program stage.
    int tries = 0;
    PortBank flaky{[&](uint32_t, PortOpenFailure& why) -> std::unique_ptr<PortIo> {
        if (tries++ == 0) {
            why.reason = "Device or resource busy";
            return nullptr;
        }
        return std::make_unique<BorrowedPort>(adapter);
    }};
    s.ports = &flaky;
    ui.answers = {BoxAnswer::Ok};
    WriteSession(s);
    s.ports = &ports;

    ASSERT_EQ(ui.boxes.size(), 2u);  // the confirmation, then the port
    EXPECT_EQ(ui.boxes[1].title, "Burnet Error");
    EXPECT_EQ(ui.callsStartingWith("status Writing Code complete...").size(), 1u);
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(chip.programWord(w), s.image.word(codeOffset(w))) << w;
    }
    EXPECT_TRUE(ui.callsStartingWith("status Writing Buffer to Data Area").empty());
    EXPECT_TRUE(ui.callsStartingWith("status Writing Configmem").empty());
    EXPECT_EQ(chip.dataCell(0), cell);
    EXPECT_EQ(chip.configWord(0x2007), config);
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    EXPECT_EQ(s.sessionFailed, 1);
}

TEST_F(SessionsTest, AWriteThatStopsAfterAFailedEraseWritesNothing) {
    // The command-line tool's Write: one failure, one box, nothing written.
    fillChip();
    fillImage();
    const auto before = [&] {
        std::vector<uint16_t> words;
        for (uint32_t w = 0; w < 1024; ++w) {
            words.push_back(chip.programWord(w));
        }
        return words;
    }();
    int tries = 0;
    PortBank flaky{[&](uint32_t, PortOpenFailure& why) -> std::unique_ptr<PortIo> {
        if (tries++ == 0) {
            why.reason = "Device or resource busy";
            return nullptr;
        }
        return std::make_unique<BorrowedPort>(adapter);
    }};
    s.ports = &flaky;
    s.writeStopsAfterFailedErase = true;
    ui.answers = {BoxAnswer::Ok};
    WriteSession(s);
    s.ports = &ports;

    ASSERT_EQ(ui.boxes.size(), 2u);  // the confirmation, then the port
    EXPECT_TRUE(ui.callsStartingWith("status Writing data to").empty());
    EXPECT_TRUE(ui.callsStartingWith("status Writing Buffer into Code Mem").empty());
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(chip.programWord(w), before[w]) << w;
    }
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    EXPECT_EQ(s.sessionFailed, 1);
}

class Sessions16F83Test : public test::EmulatedBench {
protected:
    Sessions16F83Test() : EmulatedBench(sim::ChipKind::PIC16F83) {}
};

TEST_F(Sessions16F83Test, ReadMovesHalfTheWords) {
    fillChip();
    ui.device = 2;
    for (size_t i = 0x400; i < 0x800; ++i) {
        s.image.put(i, 0x42);
    }
    ReadSession(s);
    EXPECT_EQ(ui.statuses.front(), "Reading data from PIC 16F83...");
    EXPECT_EQ(ui.progress[1], (std::pair<uint16_t, int32_t>{512, 0}));
    EXPECT_EQ(s.image.word(codeOffset(511)), chip.programWord(511));
    EXPECT_EQ(s.image.at(0x400), 0x42);
    EXPECT_EQ(s.image.at(0x7FF), 0x42);
}

}  // namespace
// A 16F83 in the socket with a 16F84 selected: its counter wraps at 512, so
// words 512-1023 land on 0-511, each reading back right as it is written.
TEST_F(Sessions16F83Test, AWriteAsA16F84IsNeverVerifiedOnTheSmallerChip) {
    struct Case {
        const char* what;
        bool fast;
        uint32_t firstNamed;  // the fast write's file names words from here to 1023
        uint32_t caught;      // the word found changed
    };
    const Case cases[] = {
        {"Write", false, 0, 0},
        {"fast write, every word", true, 0, 0},
        {"fast write, words 100 up", true, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        ui.device = 1;
        fillImage();
        ImageMask named;
        for (uint32_t w = c.firstNamed; w < 1024; ++w) {
            named.set(codeOffset(w));
            named.set(codeOffset(w) + 1);
        }
        bool verified = false;
        if (c.fast) {
            const FastWriteResult r = FastWriteSession(s, named);
            verified = s.sessionFailed == 0 && r.mismatches.empty();
            ASSERT_FALSE(r.mismatches.empty());
            EXPECT_EQ(r.mismatches[0].address, c.caught);
        } else {
            WriteSession(s);
            verified = s.sessionFailed == 0;
            EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
            ASSERT_EQ(ui.boxes.size(), 2u);  // the confirmation, then the verify error
            EXPECT_EQ(ui.boxes[1].text,
                      "Verify error during code programming !!!\n\nA word written earlier reads "
                      "back changed: the chip in the socket has fewer program words than the one "
                      "selected.\n\n");
            EXPECT_EQ(s.lastVerify.address, c.caught);
        }
        EXPECT_FALSE(verified);
        EXPECT_NE(chip.programWord(c.caught), s.image.word(codeOffset(c.caught)));
    }
    // The same files on the chip selected as itself are written and verified.
    ui.device = 2;
    ui.boxes.clear();
    WriteSession(s);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(ui.lastStatus(), "Writing config complete...");
}

}  // namespace burnet
