// SPDX-License-Identifier: GPL-3.0-or-later
// The chips' facts as the documents give them, reached from each device row:
// every figure with its source, and the erase that Microchip's programmer
// runs, step by step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/ChipFacts.h"
#include "chip/DeviceTable.h"

namespace burnet {
namespace {

// Each wait at least the document's maximum (DS30262E Table 5-1: 20 ms, and
// 8 ms and 4 ms on the 16F84A; DS41196G Table 4-1: TPROG 4 ms, TDPROG 6 ms,
// TERA 6 ms), the supply for program-memory writes (VDDP 4.5-5.5 V; the
// 16F62xA's word operations 2.0-5.5 V) and the configuration word's
// implemented bits (Microchip's config_masks).
struct Row {
    int device;
    const char* chip;
    uint16_t wordMs, cellMs, programOnlyMs, eraseMs;
    uint16_t deviceId;
    bool dataEraseBlocked;
    uint16_t vddMinMv, vddMaxMv;
    uint16_t configImplemented;
    uint16_t vppMinMv, vppMaxMv;  // VIHH: DS30262 12-14 V, DS41196G 10.0-13.5 V
};

const Row kRows[] = {
    {0, "PIC16C84", 20, 20, 0, 10, 0, false, 4500, 5500, 0x3FFF, 12000, 14000},
    {1, "PIC16F84", 20, 20, 0, 10, 0, false, 4500, 5500, 0x3FFF, 12000, 14000},
    {2, "PIC16F83", 20, 20, 0, 10, 0, false, 4500, 5500, 0x3FFF, 12000, 14000},
    {3, "PIC16F84A", 8, 8, 4, 10, 0x0560, true, 4500, 5500, 0x3FFF, 12000, 14000},
    {4, "PIC16F627A", 4, 6, 0, 10, 0x1040, false, 2000, 5500, 0x21FF, 10000, 13500},
    {5, "PIC16F628A", 4, 6, 0, 10, 0x1060, false, 2000, 5500, 0x21FF, 10000, 13500},
    {6, "PIC16F648A", 4, 6, 0, 10, 0x1100, false, 2000, 5500, 0x21FF, 10000, 13500},
};

bool sourced(const char* source) {
    return source != nullptr && std::string(source).size() > 8;
}

TEST(ChipFacts, EachDeviceRowCarriesItsChipsFiguresAndTheirSources) {
    const DeviceTable table = makeDeviceTable();
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.chip);
        const DeviceEntry& row = table[static_cast<size_t>(r.device)];
        ASSERT_NE(row.facts, nullptr);
        const ChipFacts& f = *row.facts;
        EXPECT_EQ(std::string(f.chip), r.chip);
        EXPECT_EQ(f.wordCycle.ms, r.wordMs);
        EXPECT_EQ(f.cellCycle.ms, r.cellMs);
        EXPECT_EQ(f.programOnly.ms, r.programOnlyMs);
        EXPECT_EQ(f.eraseCycle.ms, r.eraseMs);
        EXPECT_EQ(f.deviceId, r.deviceId);
        EXPECT_EQ(row.caps.deviceId, r.deviceId);
        EXPECT_EQ(f.deviceIdMask, 0x3FE0);
        EXPECT_EQ(f.dataEraseBlockedWhenProtected, r.dataEraseBlocked);
        EXPECT_EQ(row.cycle.cycleMs, r.wordMs);
        EXPECT_EQ(row.cycle.eraseMs, r.eraseMs);
        EXPECT_EQ(f.vpp.minMv, r.vppMinMv);
        EXPECT_EQ(f.vpp.maxMv, r.vppMaxMv);
        EXPECT_EQ(f.vdd.minMv, r.vddMinMv);
        EXPECT_EQ(f.vdd.maxMv, r.vddMaxMv);
        EXPECT_EQ(f.vddEraseMinMv, 4500);
        EXPECT_EQ(row.caps.configImplemented, r.configImplemented);
        // The Write session waits no less than the chip may take; the
        // original three chips keep their Write's fixed 12 ms.
        if (r.device > 2) {
            EXPECT_GE(row.algorithm.wordWaitMs, r.wordMs);
            EXPECT_GE(row.algorithm.configWaitMs, r.wordMs);
            EXPECT_GE(row.algorithm.cellWaitMs, r.cellMs);
        }
        EXPECT_GE(row.algorithm.eraseWaitMs, r.eraseMs);
        for (const char* source :
             {f.wordCycle.source, f.cellCycle.source, f.programOnly.source, f.eraseCycle.source,
              f.chipErase.source, f.programErase.source, f.dataErase.source, f.dataEraseSource,
              f.deviceIdSource, f.vpp.source, f.vdd.source, f.vddEraseSource}) {
            EXPECT_TRUE(sourced(source));
        }
    }
}

// MR_ChpErase87x: Load Configuration 0x3FFF, 7 x Increment Address, 1, 7, 8,
// wait, 1, 7, wait; Load Data for Data Memory 0x3FFF, 1, 7, 8, wait, 1, 7, wait.
TEST(ChipFacts, TheChipEraseIsMicrochipsWithTheDataMemoryStep) {
    struct Step {
        int command;
        int data;  // -1: none
        bool wait;
    };
    std::vector<Step> expected = {{0, 0x3FFF, false}};
    for (int i = 0; i < 7; ++i) {
        expected.push_back({6, -1, false});
    }
    for (const Step& step : std::vector<Step>{{1, -1, false},
                                              {7, -1, false},
                                              {8, -1, true},
                                              {1, -1, false},
                                              {7, -1, true},
                                              {3, 0x3FFF, false},
                                              {1, -1, false},
                                              {7, -1, false},
                                              {8, -1, true},
                                              {1, -1, false},
                                              {7, -1, true}}) {
        expected.push_back(step);
    }
    const EraseSequence& erase = kF84Facts.chipErase;
    ASSERT_EQ(erase.count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(erase.steps[i].command, expected[i].command);
        EXPECT_EQ(erase.steps[i].data == kNoData ? -1 : erase.steps[i].data, expected[i].data);
        EXPECT_EQ(erase.steps[i].waitAfter, expected[i].wait);
    }
}

}  // namespace
}  // namespace burnet
