// SPDX-License-Identifier: GPL-3.0-or-later
// The chip operations over the serial link and the emulated programmer's
// firmware on an in-process line, in virtual time: how a misbehaving
// programmer ends an operation, and the "sim" mapping of COM3.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SerialTestSupport.h"
#include "app/programmer/Programmer.h"
#include "app/programmer/ProgrammerSerialOpener.h"
#include "chip/ChipOperations.h"
#include "chip/FastWriteSession.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "platform/Clock.h"
#include "platform/PortBank.h"
#include "sim/EmulatedChip.h"
#include "sim/serial/SerialProgrammer.h"
#include "sim/serial/SimSerialDevice.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace burnet {
namespace {

using sim::ChipKind;

constexpr char kTimeoutBox[] = "Fatal error:\n\nTimeout at com port !!!\n\n";
constexpr char kNotInitializedBox[] = "Fatal error:\n\nCould not initialize programmer !!!";
constexpr char kInvalidReplyBox[] = "Fatal error:\n\nInvalid reply from programmer !!!\n\n";
constexpr char kOpenBox[] = "Fatal error:\n\nCould not open com port !!!\n\n";

class SerialChipTest : public ::testing::Test {
protected:
    SerialChipTest() { chip.setLineLogging(false); }

    void SetUp() override {
        s.portAddress = 2;
        s.serial = &serial;
    }
    void TearDown() override {
        for (const auto& v : chip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    VirtualClock clock;
    sim::EmulatedChip chip{ChipKind::PIC16F84};
    std::unique_ptr<Programmer> firmwareLink = openFirmwareProgrammer(chip);
    sim::SerialProgrammer programmer{firmwareLink->state(), chip};
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{sim::simSerialOpener(programmer, clock)};
};

TEST_F(SerialChipTest, TimeOutOnTheFirstCommandOfDataItem10KeepsCells0To9) {
    for (uint32_t c = 0; c < kDataCells; ++c) {
        chip.setDataCell(c, static_cast<uint8_t>(0x40 + c));
        s.image.put(dataOffset(c), 0xEE);
    }
    // "6P", then three frames per cell: the tenth cell's command is unanswered.
    programmer.faults.answeredFrames = 1 + 3 * 10;
    readData(s);

    for (uint32_t c = 0; c < kDataCells; ++c) {
        EXPECT_EQ(s.image.at(dataOffset(c)), c < 10 ? 0x40 + c : 0xEE) << "cell " << c;
    }
    EXPECT_EQ(s.linkTimeout, 1);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{kTimeoutBox});
    EXPECT_FALSE(serialPortOpen(s));
    EXPECT_EQ(programmer.framesReceived(), 1u + 3 * 10 + 1);  // nothing after the failure, no "6O"
    EXPECT_EQ(ui.lastStatus(), "Reading Data Area into Buffer...");
    EXPECT_STREQ(s.statusText, "Communication error with programmer");
    EXPECT_EQ(ui.progress, (std::vector<std::pair<uint16_t, int32_t>>{{64, 0}}));
}

TEST_F(SerialChipTest, HowEachFaultOfTheProgrammerEndsARead) {
    struct Case {
        const char* what;
        void (*fault)(sim::SerialFaults&);
        const char* box;  // nullptr: none
        bool wordsRead;   // the image holds the chip's words
        bool completes;   // the operation reaches its completion text
    };
    const Case cases[] = {
        {"none", [](sim::SerialFaults&) {}, nullptr, true, true},
        {"error lines", [](sim::SerialFaults& f) { f.errorLines = 3; }, nullptr, true, true},
        {"bytes split", [](sim::SerialFaults& f) { f.splitBytes = true; }, nullptr, true, true},
        {"slow answers", [](sim::SerialFaults& f) { f.replyDelayMs = 60000; }, nullptr, true, true},
        {"CR before LF", [](sim::SerialFaults& f) { f.crBeforeLf = true; }, kTimeoutBox, false,
         false},
        {"silent", [](sim::SerialFaults& f) { f.silent = true; }, kTimeoutBox, false, false},
        {"answers too slow", [](sim::SerialFaults& f) { f.replyDelayMs = 100000; }, kTimeoutBox,
         false, false},
        // The port stays open and the operation goes on; the session fails.
        {"no P", [](sim::SerialFaults& f) { f.missingP = true; }, kNotInitializedBox, true, true},
        {"no digits", [](sim::SerialFaults& f) { f.wordText = "ZZZZ"; }, kInvalidReplyBox, false,
         false},
        {"word too big", [](sim::SerialFaults& f) { f.wordText = "4000"; }, kInvalidReplyBox, false,
         false},
    };
    constexpr uint32_t kWords = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        ui.statuses.clear();
        s.sessionFailed = 0;
        programmer.faults = {};
        c.fault(programmer.faults);
        for (uint32_t w = 0; w < kWords; ++w) {
            chip.setProgramWord(w, static_cast<uint16_t>(0x1000 + w * 0x111));
            s.image.putWord(codeOffset(w), 0);
        }
        readCode(s, kWords);

        EXPECT_EQ(ui.boxTexts(),
                  c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(s.sessionFailed, c.box ? 1 : 0);
        // A read that failed stores its -1 as the operation always stores a
        // read; the words after it keep what the image held.
        const bool readFailed = c.box == kInvalidReplyBox;
        for (uint32_t w = 0; w < kWords; ++w) {
            const uint32_t expected =
                c.wordsRead ? 0x1000 + w * 0x111 : (w == 0 && readFailed ? 0xFFFF : 0);
            EXPECT_EQ(s.image.word(codeOffset(w)), expected) << "word " << w;
        }
        EXPECT_EQ(ui.lastStatus(),
                  c.completes ? "Reading Code complete..." : "Reading Code Area into Buffer...");
        EXPECT_FALSE(serialPortOpen(s));
    }
}

// A programmer that stops answering in the middle of a word, or answers its
// read-back with no word, ends the write with that failure's box alone: the
// failed read-back is not compared with the word.
TEST_F(SerialChipTest, AWordWhoseReadBackFailedGetsOneBoxAndNoCompare) {
    // The frames of one word: Load Data, W, Begin Programming, Read Data, R,
    // Increment Address.
    enum Frame { W = 2, K8 = 3, K4 = 4, R = 5 };
    struct Case {
        const char* what;
        bool config;    // writeConfig, else writeCode
        int frame;      // the frame of word 2 left unanswered; 0: none
        bool noDigits;  // the R reply carries no word
        const char* box;
    };
    const Case cases[] = {
        {"code, W", false, W, false, kTimeoutBox},
        {"code, Begin Programming", false, K8, false, kTimeoutBox},
        {"code, Read Data", false, K4, false, kTimeoutBox},
        {"code, R", false, R, false, kTimeoutBox},
        {"code, no word in the R reply", false, 0, true, kInvalidReplyBox},
        {"conf, W", true, W, false, kTimeoutBox},
        {"conf, Begin Programming", true, K8, false, kTimeoutBox},
        {"conf, Read Data", true, K4, false, kTimeoutBox},
        {"conf, R", true, R, false, kTimeoutBox},
        {"conf, no word in the R reply", true, 0, true, kInvalidReplyBox},
    };
    constexpr uint32_t kWord = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        ui.statuses.clear();
        s.linkTimeout = 0;
        s.sessionFailed = 0;
        programmer.faults = {};
        // Before the words: "6P", and for the configuration Load
        // Configuration and its data word.
        const uint64_t before = c.config ? 3 : 1;
        if (c.frame != 0) {
            programmer.faults.answeredFrames = before + 6 * kWord + c.frame - 1;
        }
        if (c.noDigits) {
            programmer.faults.wordText = "ZZZZ";
        }
        for (uint32_t k = 0; k < 8; ++k) {
            s.image.putWord(codeOffset(k), static_cast<uint16_t>(0x1234 + k));
            s.image.putWord(configOffset(0x2000 + k), static_cast<uint16_t>(0x0010 + k));
        }
        if (c.config) {
            writeConfig(s);
        } else {
            writeCode(s, 8);
        }

        EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(s.linkTimeout, 1);
        EXPECT_EQ(s.sessionFailed, 1);
        EXPECT_FALSE(serialPortOpen(s));
        EXPECT_FALSE(s.lastVerify.happened);
        EXPECT_EQ(ui.lastStatus(), c.config ? "Writing Configmem from Buffer..."
                                            : "Writing Buffer into Code Mem...");
    }
}

TEST_F(SerialChipTest, TheReadWordsDigitsMayComeInEitherCase) {
    const struct {
        const char* digits;
        uint32_t word;
    } cases[] = {
        {"2BCD", 0x2BCD}, {"2bcd", 0x2BCD}, {"3fFf", 0x3FFF}, {"0a0E", 0x0A0E}, {"1234", 0x1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        ui.boxes.clear();
        s.sessionFailed = 0;
        programmer.faults.wordText = c.digits;
        s.image.putWord(codeOffset(0), 0);
        readCode(s, 1);
        EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
        EXPECT_EQ(s.sessionFailed, 0);
        EXPECT_EQ(s.image.word(codeOffset(0)), c.word);
    }
}

TEST_F(SerialChipTest, TheProgrammerWaitsOutTheProgrammingCycleItself) {
    // The firmware's 12 ms and the host's 12 ms after the acknowledgement
    // both pass for the chip; the words must be programmed cleanly.
    for (uint32_t w = 0; w < 16; ++w) {
        s.image.putWord(codeOffset(w), static_cast<uint16_t>(0x2A00 + w));
    }
    eraseChip(s);
    writeCode(s, 16);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(s.sessionFailed, 0);
    for (uint32_t w = 0; w < 16; ++w) {
        EXPECT_EQ(chip.programWord(w), 0x2A00 + w) << w;
    }
}

// Over the serial programmer a cycle is over by the host's wait from the
// chip's facts, counted from the acknowledgement: on a 16F84 that takes its
// full 20 ms, the firmware's own 12 ms are not enough by themselves.
class SerialCycleTest : public ::testing::Test {
protected:
    static sim::ChipModelSwitches longest() {
        sim::ChipModelSwitches switches;
        switches.longestCycles = true;
        return switches;
    }
    void SetUp() override {
        chip.setLineLogging(false);
        s.portAddress = 2;
        s.serial = &serial;
    }

    VirtualClock clock;
    sim::EmulatedChip chip{ChipKind::PIC16F84, longest()};
    std::unique_ptr<Programmer> firmwareLink = openFirmwareProgrammer(chip);
    sim::SerialProgrammer programmer{firmwareLink->state(), chip};
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{sim::simSerialOpener(programmer, clock)};
};

TEST_F(SerialCycleTest, TheHostsWaitAfterTheAcknowledgementDecides) {
    struct Case {
        uint32_t hostWaitMs;
        bool spoiled;
    };
    // 12 ms of the firmware's, then the host's: 20 ms in all is the least.
    for (const Case c : {Case{0, true}, Case{7, true}, Case{20, false}}) {
        SCOPED_TRACE(testing::Message() << "host waits " << c.hostWaitMs << " ms");
        chip.clearViolations();
        enterProgramMode(s);
        sendCommand(s, 2);
        sendDataWord(s, 0x1234);
        sendCommand(s, 8);
        clock.sleepMs(c.hostWaitMs);
        sendCommand(s, 4);
        readDataWord(s);
        leaveProgramMode(s);
        EXPECT_EQ(chip.programWord(0) != 0x1234, c.spoiled);
        EXPECT_EQ(chip.violations().empty(), !c.spoiled);
        chip.setProgramWord(0, 0x3FFF);
    }
}

TEST_F(SerialCycleTest, AFastWriteWaitsTheChipsCyclesAndProgramsCleanly) {
    ImageMask named;
    for (uint32_t w = 0; w < 8; ++w) {
        s.image.putWord(codeOffset(w), static_cast<uint16_t>(0x2A00 + w));
        named[codeOffset(w)] = named[codeOffset(w) + 1] = true;
    }
    s.image.put(dataOffset(3), 0x77);
    named[dataOffset(3)] = true;
    s.options.confirmWriting = 0;
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_TRUE(r.mismatches.empty());
    EXPECT_TRUE(chip.violations().empty());
    for (uint32_t w = 0; w < 8; ++w) {
        EXPECT_EQ(chip.programWord(w), 0x2A00 + w) << w;
    }
    EXPECT_EQ(chip.dataCell(3), 0x77);
}

// The mapping BURNET_COM3=sim[:FILE][,CHIP] of the desktop program.
class SimMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/burnet-serial-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string dir;
    VirtualClock clock;
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
};

TEST_F(SimMappingTest, TheChipKeepsItsContentsInTheFileAcrossRuns) {
    const std::string file = dir + "/chip.b84";
    test::ScopedEnv env("BURNET_COM3", "sim:" + file + ",16F83");
    constexpr uint32_t kWords = 512;
    {
        State s{clock, ports, ui};
        SerialLinkState serial(programmerSerialOpener(clock));
        s.portAddress = 4;
        s.serial = &serial;
        for (uint32_t w = 0; w < kWords; ++w) {
            s.image.putWord(codeOffset(w), static_cast<uint16_t>((w * 7 + 3) & 0x3FFF));
        }
        writeCode(s, kWords);
        ASSERT_EQ(ui.boxTexts(), std::vector<std::string>{}) << serial.lastOpenFailure.reason;
        ASSERT_EQ(s.sessionFailed, 0);
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    State s{clock, ports, ui};
    SerialLinkState serial(programmerSerialOpener(clock));
    s.portAddress = 1;
    s.serial = &serial;
    readCode(s, kWords);
    ASSERT_TRUE(ui.boxes.empty());
    for (uint32_t w = 0; w < kWords; ++w) {
        ASSERT_EQ(s.image.word(codeOffset(w)), (w * 7 + 3) & 0x3FFF) << w;
    }
}

TEST_F(SimMappingTest, ABadMappingIsAPortThatCannotBeOpened) {
    for (const char* mapping : {"sim,16X99", "simulator"}) {
        SCOPED_TRACE(mapping);
        test::ScopedEnv env("BURNET_COM3", mapping);
        State s{clock, ports, ui};
        SerialLinkState serial(programmerSerialOpener(clock));
        s.portAddress = 3;
        s.serial = &serial;
        ui.boxes.clear();
        enterProgramMode(s);
        EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{kOpenBox});
        EXPECT_FALSE(serial.lastOpenFailure.reason.empty());
        EXPECT_FALSE(std::filesystem::exists(mapping));
    }
}

TEST_F(SerialChipTest, FastWriteProgramsOnlyWhatDiffersThroughTheProgrammer) {
    for (uint32_t w = 0; w < 1024; ++w) {
        chip.setProgramWord(w, static_cast<uint16_t>(w));
        s.image.putWord(codeOffset(w), static_cast<uint16_t>(w));
    }
    ImageMask named;
    for (size_t i = 0; i < 2 * 1024; ++i) {
        named[i] = true;
    }
    s.image.putWord(codeOffset(700), 0x1ABC);
    s.image.put(dataOffset(3), 0x42);
    named[dataOffset(3)] = true;
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_TRUE(r.mismatches.empty());
    EXPECT_EQ(chip.programWord(700), 0x1ABC);
    EXPECT_EQ(chip.dataCell(3), 0x42);
    EXPECT_EQ(r.wordsProgrammed, 1u);
    EXPECT_EQ(r.cellsProgrammed, 1u);
    EXPECT_EQ(r.wordsSkipped, 1023u);
    EXPECT_FALSE(serialPortOpen(s));
}

TEST_F(SerialChipTest, FastWriteStopsAtATimeOutAndSaysSo) {
    ImageMask named;
    for (size_t i = 0; i < 2 * 1024; ++i) {
        named[i] = true;
    }
    // The first period and a few words of the second, then no answer.
    programmer.faults.answeredFrames = 40;
    const FastWriteResult r = FastWriteSession(s, named);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(ui.boxTexts().back(), kTimeoutBox);
    EXPECT_EQ(ui.lastStatus(), "Operation aborted after error !!!");
    EXPECT_LT(r.wordsProgrammed + r.wordsSkipped, 10u);
    EXPECT_EQ(programmer.framesReceived(), 41u);  // nothing after the failure
}

TEST_F(SimMappingTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    test::ScopedEnv env("BURNET_COM3", "sim:" + fifo);
    State s{clock, ports, ui};
    SerialLinkState serial(programmerSerialOpener(clock));
    s.portAddress = 3;
    s.serial = &serial;
    enterProgramMode(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{kOpenBox});
    EXPECT_EQ(serial.lastOpenFailure.reason, fifo + " is not a regular file");
}

TEST_F(SimMappingTest, AChangeTheFileCannotKeepFailsTheOperation) {
    const std::string file = dir + "/chip.b84";
    test::ScopedEnv env("BURNET_COM3", "sim:" + file);
    State s{clock, ports, ui};
    SerialLinkState serial(programmerSerialOpener(clock));
    s.portAddress = 3;
    s.serial = &serial;
    s.image.putWord(codeOffset(0), 0x0AAA);
    writeCode(s, 1);
    ASSERT_EQ(ui.boxTexts(), std::vector<std::string>{});
    const std::string bytes = test::readBytes(file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

    s.image.putWord(codeOffset(0), 0x0BBB);
    ui.statuses.clear();
    writeCode(s, 1);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{
                                 "Fatal error:\n\nThe emulated chip's memory was not saved:\n" +
                                 file + " is read-only; it was not replaced !!!\n\n"});
    EXPECT_EQ(ui.statuses, std::vector<std::string>{"Writing Buffer into Code Mem..."});
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(test::readBytes(file), bytes);
}

}  // namespace
}  // namespace burnet
