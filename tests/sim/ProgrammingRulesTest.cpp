// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of each chip's programming documents that a driver can break
// without a single bit-timing fault: how programming mode is entered, the
// hold time after it, the bulk erase sequences, which cycles erase before
// they write and how long a cycle takes. Each rule is shown with the drivers
// that keep it and those that break it, on the chips it applies to.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SimRig.h"

namespace burnet::sim::test {
namespace {

constexpr uint8_t kBulkEraseProgram = 9;
constexpr uint8_t kBulkEraseData = 11;
constexpr uint8_t kBeginProgrammingOnly = 24;
constexpr uint16_t kWord = 0x2A5C;

const ChipKind kAllChips[] = {ChipKind::PIC16C84, ChipKind::PIC16F84, ChipKind::PIC16F83,
                              ChipKind::PIC16F84A};

std::string violationsText(const EmulatedChip& chip) {
    std::string text;
    for (const TimingViolation& v : chip.violations()) {
        text += v.what + "\n";
    }
    return text;
}

// Load, a begin command of the caller's choice and a wait, at the current address.
void programWith(SimRig& r, uint8_t load, uint16_t word, uint8_t begin, uint32_t waitMs) {
    sendCommand(r.s, load);
    sendDataWord(r.s, word);
    sendCommand(r.s, begin);
    r.clock.sleepMs(waitMs);
}

TEST(ProgrammingModeEntry, OnlyARiseFromGndToVppEntersIt) {
    struct Case {
        const char* name;
        std::vector<uint8_t> mclrBytes;  // each held for 100 ms
        bool enters;
    };
    const Case cases[] = {
        {"Vcc, GND, Vpp (the line driver)", {0x00, 0x04, 0x06}, true},
        {"GND, Vpp", {0x04, 0x06}, true},
        {"Vcc straight to Vpp", {0x00, 0x06}, false},
        {"GND, Vcc, Vpp", {0x04, 0x00, 0x06}, false},
    };
    for (ChipKind kind : kAllChips) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(chipName(kind)) + ": " + c.name);
            SimRig r(kind);
            for (uint8_t byte : c.mclrBytes) {
                r.adapter.writeData(byte);
                r.clock.sleepMs(100);
            }
            EXPECT_EQ(r.chip.inProgrammingMode(), c.enters);
            r.program(kLoadProgram, kWord);
            r.leave();
            EXPECT_EQ(r.chip.programWord(0), c.enters ? kWord : kErasedWord);
        }
    }
}

TEST(ProgrammingModeEntry, TheFirstClockWaitsForTheHoldTimeAfterVpp) {
    struct Case {
        uint64_t firstRiseNs;  // after MCLR reached Vpp
        bool legal;
    };
    // sendCommand's first rising edge comes two ticks after its call.
    const Case cases[] = {
        {2 * kTickNs, false},
        {4999, false},
        {5000, true},
        {100000000, true},  // the line driver's 100 ms
    };
    for (ChipKind kind : kAllChips) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << chipName(kind) << ": first rise " << c.firstRiseNs << " ns after Vpp");
            SimRig r(kind);
            r.adapter.writeData(0x04);
            r.clock.sleepMs(200);
            r.adapter.writeData(0x06);
            ASSERT_TRUE(r.chip.inProgrammingMode());
            r.clock.advanceNs(c.firstRiseNs - 2 * kTickNs);
            // A Load Data taken too early is lost with its word: nothing is loaded.
            r.program(kLoadProgram, kWord);
            r.increment();
            r.program(kLoadProgram, 0x0F0F);  // the chip listens by now
            r.leave();
            EXPECT_EQ(r.chip.programWord(0), c.legal ? kWord : kErasedWord);
            EXPECT_EQ(r.chip.programWord(1), 0x0F0F);
            const std::string violations = violationsText(r.chip);
            if (c.legal) {
                EXPECT_EQ(violations, "");
            } else {
                EXPECT_NE(violations.find("after MCLR reached Vpp"), std::string::npos)
                    << violations;
            }
        }
    }
}

// A bulk erase driver: what it sends at address 0 before its Begin Programming.
struct BulkErase {
    const char* name;
    std::vector<std::pair<uint8_t, int32_t>> steps;  // command, data word or -1
    bool programErased;
    bool dataErased;
    const char* violation;  // a piece of the violation text, or "" for none
};

const BulkErase kBulkErases[] = {
    {"Load Data 0x3FFF, 9", {{kLoadProgram, 0x3FFF}, {kBulkEraseProgram, -1}}, true, false, ""},
    {"9 alone", {{kBulkEraseProgram, -1}}, false, false, "command 9 without"},
    {"Load Data 0x3FFE, 9",
     {{kLoadProgram, 0x3FFE}, {kBulkEraseProgram, -1}},
     false,
     false,
     "command 9 without"},
    {"Load Data for data memory, 9",
     {{kLoadData, 0x3FFF}, {kBulkEraseProgram, -1}},
     false,
     false,
     "command 9 without"},
    {"Load Data 0x3FFF, Increment, 9",
     {{kLoadProgram, 0x3FFF}, {kIncrement, -1}, {kBulkEraseProgram, -1}},
     false,
     false,
     "command 9 without"},
    {"Load Data for data memory 0xFF, 11",
     {{kLoadData, 0x00FF}, {kBulkEraseData, -1}},
     false,
     true,
     ""},
    {"Load Data 0x3FFF, 11", {{kLoadProgram, 0x3FFF}, {kBulkEraseData, -1}}, false, true, ""},
    {"11 alone", {{kBulkEraseData, -1}}, false, false, "command 11 without"},
    {"Load Data for data memory 0xFE, 11",
     {{kLoadData, 0x00FE}, {kBulkEraseData, -1}},
     false,
     false,
     "command 11 without"},
};

TEST(BulkErase, NeedsItsLoadOfAllOnesDirectlyBefore) {
    for (ChipKind kind : kAllChips) {
        std::vector<uint8_t> begins = {kBeginProgramming};
        if (kind == ChipKind::PIC16F84A) {
            begins.push_back(kBeginProgrammingOnly);
        }
        for (uint8_t begin : begins) {
            for (const BulkErase& e : kBulkErases) {
                SCOPED_TRACE(testing::Message()
                             << chipName(kind) << ", begin " << int(begin) << ": " << e.name);
                SimRig r(kind);
                r.chip.setProgramWord(3, 0x0042);
                r.chip.setDataCell(3, 0x42);
                r.enter();
                for (const auto& [command, word] : e.steps) {
                    sendCommand(r.s, command);
                    if (word >= 0) {
                        sendDataWord(r.s, static_cast<uint16_t>(word));
                    }
                }
                sendCommand(r.s, begin);
                r.clock.sleepMs(kProgrammingWaitMs);
                r.leave();
                EXPECT_EQ(r.chip.programWord(3), e.programErased ? kErasedWord : 0x0042);
                EXPECT_EQ(r.chip.dataCell(3), e.dataErased ? kErasedCell : 0x42);
                const std::string violations = violationsText(r.chip);
                if (*e.violation == '\0') {
                    EXPECT_EQ(violations, "");
                } else {
                    EXPECT_NE(violations.find(e.violation), std::string::npos) << violations;
                }
            }
        }
    }
}

TEST(BulkErase, TakesTenMillisecondsOnEveryChip) {
    for (ChipKind kind : kAllChips) {
        for (uint32_t waitMs : {9u, 10u}) {
            SCOPED_TRACE(testing::Message() << chipName(kind) << ", " << waitMs << " ms");
            SimRig r(kind);
            r.chip.setProgramWord(3, 0x0042);
            r.enter();
            programWith(r, kLoadProgram, 0x3FFF, kBulkEraseProgram, 0);
            sendCommand(r.s, kBeginProgramming);
            r.clock.sleepMs(waitMs);
            r.read(kReadProgram);
            r.leave();
            EXPECT_EQ(r.chip.programWord(3), waitMs >= 10 ? kErasedWord : 0x0042);
            EXPECT_EQ(
                violationsText(r.chip).find("into the programming cycle") != std::string::npos,
                waitMs < 10);
        }
    }
}

// Which cycles erase a location before they write it: Begin Erase/Programming
// (8) on every chip; the 16F84A's Begin Programming Only (24) never, so a
// word that is not erased keeps its 0 bits; the other chips ignore 24.
TEST(ProgrammingCycle, ErasesBeforeItWritesWhereTheChipSaysSo) {
    struct Case {
        ChipKind kind;
        uint8_t begin;
        bool bulkErasedFirst;
        uint16_t wordAfter;
        uint8_t cellAfter;
    };
    const Case cases[] = {
        {ChipKind::PIC16C84, kBeginProgramming, false, 0x1234, 0x3C},
        {ChipKind::PIC16F84, kBeginProgramming, false, 0x1234, 0x3C},
        {ChipKind::PIC16F83, kBeginProgramming, false, 0x1234, 0x3C},
        {ChipKind::PIC16F84A, kBeginProgramming, false, 0x1234, 0x3C},
        // 0x2A5C AND 0x1234, 0xF0 AND 0x3C: only bits go to 0.
        {ChipKind::PIC16F84A, kBeginProgrammingOnly, false, 0x0214, 0x30},
        {ChipKind::PIC16F84A, kBeginProgrammingOnly, true, 0x1234, 0x3C},
        {ChipKind::PIC16C84, kBeginProgrammingOnly, false, kWord, 0xF0},
        {ChipKind::PIC16F84, kBeginProgrammingOnly, false, kWord, 0xF0},
        {ChipKind::PIC16F83, kBeginProgrammingOnly, false, kWord, 0xF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << chipName(c.kind) << ", begin " << int(c.begin)
                                        << (c.bulkErasedFirst ? ", bulk erased first" : ""));
        SimRig r(c.kind);
        r.chip.setProgramWord(0, kWord);
        r.chip.setDataCell(0, 0xF0);
        r.enter();
        if (c.bulkErasedFirst) {
            programWith(r, kLoadProgram, 0x3FFF, kBulkEraseProgram, 0);
            sendCommand(r.s, kBeginProgramming);
            r.clock.sleepMs(kProgrammingWaitMs);
            programWith(r, kLoadData, 0x3FFF, kBulkEraseData, 0);
            sendCommand(r.s, kBeginProgramming);
            r.clock.sleepMs(kProgrammingWaitMs);
        }
        programWith(r, kLoadProgram, 0x1234, c.begin, kProgrammingWaitMs);
        EXPECT_EQ(r.read(kReadProgram), c.wordAfter);
        programWith(r, kLoadData, 0x3C, c.begin, kProgrammingWaitMs);
        EXPECT_EQ(r.read(kReadData), c.cellAfter);
        r.leave();
        EXPECT_EQ(r.chip.programWord(0), c.wordAfter);
        EXPECT_EQ(r.chip.dataCell(0), c.cellAfter);
        EXPECT_EQ(violationsText(r.chip), "");
    }
}

// A wait shorter than the chip's own cycle time spoils what the cycle wrote;
// the cycle time is the chip's facts', so the same wait is enough on one chip
// and too short on another. Without longestCycles the three original chips
// finish in 10 ms, as most do.
TEST(ProgrammingCycle, AWaitShorterThanTheChipsCycleSpoilsTheLocation) {
    struct Case {
        ChipKind kind;
        uint8_t load;
        uint8_t begin;
        uint32_t waitMs;
        bool spoiled;
        bool longest = true;
    };
    const Case cases[] = {
        {ChipKind::PIC16C84, kLoadProgram, kBeginProgramming, 19, true},
        {ChipKind::PIC16C84, kLoadData, kBeginProgramming, 19, true},
        {ChipKind::PIC16C84, kLoadProgram, kBeginProgramming, 20, false},
        {ChipKind::PIC16F84, kLoadProgram, kBeginProgramming, 10, true},
        {ChipKind::PIC16F84, kLoadProgram, kBeginProgramming, 19, true},
        {ChipKind::PIC16F84, kLoadData, kBeginProgramming, 19, true},
        {ChipKind::PIC16F84, kLoadProgram, kBeginProgramming, 20, false},
        {ChipKind::PIC16F84, kLoadData, kBeginProgramming, 20, false},
        {ChipKind::PIC16F83, kLoadProgram, kBeginProgramming, 19, true},
        {ChipKind::PIC16F83, kLoadData, kBeginProgramming, 19, true},
        {ChipKind::PIC16F83, kLoadProgram, kBeginProgramming, 20, false},
        {ChipKind::PIC16F84A, kLoadProgram, kBeginProgramming, 7, true},
        {ChipKind::PIC16F84A, kLoadProgram, kBeginProgramming, 8, false},
        {ChipKind::PIC16F84A, kLoadData, kBeginProgramming, 7, true},
        {ChipKind::PIC16F84A, kLoadData, kBeginProgramming, 8, false},
        {ChipKind::PIC16F84A, kLoadProgram, kBeginProgrammingOnly, 3, true},
        {ChipKind::PIC16F84A, kLoadProgram, kBeginProgrammingOnly, 4, false},
        {ChipKind::PIC16F84A, kLoadData, kBeginProgrammingOnly, 3, true},
        // A typical chip: 10 ms.
        {ChipKind::PIC16F84, kLoadProgram, kBeginProgramming, 9, true, false},
        {ChipKind::PIC16F84, kLoadProgram, kBeginProgramming, 10, false, false},
        {ChipKind::PIC16C84, kLoadData, kBeginProgramming, 10, false, false},
        {ChipKind::PIC16F84A, kLoadProgram, kBeginProgramming, 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << chipName(c.kind) << ", load " << int(c.load) << ", begin " << int(c.begin)
                     << ", " << c.waitMs << " ms" << (c.longest ? "" : ", typical chip"));
        ChipModelSwitches switches;
        switches.longestCycles = c.longest;
        SimRig r(c.kind, switches);
        const bool data = c.load == kLoadData;
        const uint16_t value = data ? 0x5A : 0x1234;
        r.enter();
        programWith(r, c.load, value, c.begin, c.waitMs);
        const int32_t read = r.read(data ? kReadData : kReadProgram);  // its clock ends a cycle
        r.leave();
        const uint16_t stored = data ? r.chip.dataCell(0) : r.chip.programWord(0);
        EXPECT_EQ(read, stored);
        EXPECT_EQ(stored != value, c.spoiled);
        EXPECT_EQ(violationsText(r.chip).find("into the programming cycle") != std::string::npos,
                  c.spoiled);
    }
}

// The erases as the chips do them: the protection erase leaves an
// unprotected chip's cells, a bulk erase with the counter in configuration
// memory takes the ID words too, and a protected 16F84A keeps its cells
// through a bulk data erase.
TEST(Erases, EachClearsWhatTheChipClears) {
    struct Case {
        const char* name;
        ChipKind kind;
        bool protectedChip;
        std::function<void(SimRig&)> erase;
        bool cellsErased;
        bool programErased;
        bool idsErased;
    };
    auto protection = [](SimRig& r) { r.eraseSequence(); };
    auto bulk = [](uint8_t load, uint8_t command, bool inConfig) {
        return [=](SimRig& r) {
            if (inConfig) {
                r.loadConfiguration();
            }
            sendCommand(r.s, load);
            sendDataWord(r.s, 0x3FFF);
            sendCommand(r.s, command);
            sendCommand(r.s, kBeginProgramming);
            r.clock.sleepMs(10);
        };
    };
    const Case cases[] = {
        {"protection erase, unprotected", ChipKind::PIC16F84, false, protection, false, true,
         false},
        {"protection erase, protected", ChipKind::PIC16F84, true, protection, true, true, false},
        {"protection erase, unprotected 16F84A", ChipKind::PIC16F84A, false, protection, false,
         true, false},
        {"bulk program erase at 0", ChipKind::PIC16F84, false, bulk(kLoadProgram, 9, false), false,
         true, false},
        {"bulk program erase in configuration memory", ChipKind::PIC16F84, false,
         bulk(kLoadProgram, 9, true), false, true, true},
        {"bulk data erase", ChipKind::PIC16F84A, false, bulk(kLoadData, 11, false), true, false,
         false},
        {"bulk data erase, protected 16F84A", ChipKind::PIC16F84A, true, bulk(kLoadData, 11, false),
         false, false, false},
        {"bulk data erase, protected 16F84", ChipKind::PIC16F84, true, bulk(kLoadData, 11, false),
         true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig r(c.kind);
        r.chip.setProgramWord(1, 0x0123);
        r.chip.setDataCell(1, 0x45);
        r.chip.setConfigWord(0x2001, 0x0067);
        r.chip.setConfigWord(0x2007, c.protectedChip ? 0x0009 : 0x3FF9);
        r.enter();
        c.erase(r);
        r.leave();
        EXPECT_EQ(r.chip.dataCell(1) == 0xFF, c.cellsErased);
        if (!c.protectedChip) {
            EXPECT_EQ(r.chip.programWord(1) == 0x3FFF, c.programErased);
        }
        EXPECT_EQ(r.chip.configWord(0x2001) == 0x3FFF, c.idsErased);
        EXPECT_TRUE(r.chip.violations().empty()) << violationsText(r.chip);
    }
}

TEST(DeviceId, A16F84AReadsItsIdAndRevisionAndKeepsThemWhateverIsWritten) {
    struct Case {
        uint8_t revision;
        int32_t id;
    };
    const Case cases[] = {{0x02, 0x0562}, {0x00, 0x0560}, {0x1F, 0x057F}, {0x25, 0x0565}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "revision 0x" << std::hex << int(c.revision));
        ChipModelSwitches switches;
        switches.revision = c.revision;
        SimRig r(ChipKind::PIC16F84A, switches);
        r.chip.setConfigWord(kDeviceIdAddress, 0x1234);  // a tool cannot change it either
        r.enter();
        r.loadConfiguration();
        r.increment(6);
        EXPECT_EQ(r.read(kReadProgram), c.id);
        r.program(kLoadProgram, 0x0000);
        programWith(r, kLoadProgram, 0x0000, kBeginProgrammingOnly, kProgrammingWaitMs);
        EXPECT_EQ(r.read(kReadProgram), c.id);
        r.leave();
        r.enter();
        r.eraseSequence();
        r.leave();
        EXPECT_EQ(r.chip.configWord(kDeviceIdAddress), c.id);
        EXPECT_EQ(r.chip.deviceId(), c.id);
        EXPECT_EQ(violationsText(r.chip), "");
    }
}

}  // namespace
}  // namespace burnet::sim::test
