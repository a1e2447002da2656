// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seven operations that move data between a chip and the image. Each is
// one programming-mode exchange: enter, start text, body, leave, completion
// text. Failures travel in linkTimeout and sessionFailed. The selected
// device's profile gives the sizes, the image layout, the sequences and the
// waits.

#include <cstdint>

#include "chip/State.h"

namespace burnet {

// Serial programming commands of the PIC16F8X.
enum ChipCommand : uint8_t {
    kLoadConfiguration = 0,
    kEraseStep1 = 1,
    kLoadProgramData = 2,
    kLoadDataMemory = 3,
    kReadProgramData = 4,
    kReadDataMemory = 5,
    kIncrementAddress = 6,
    kEraseStep2 = 7,
    kBeginProgramming = 8,
    kBulkEraseProgram = 9,
    kBulkEraseData = 11,
};

// The Write's fixed wait after each Begin Erase/Programming and erase step.
// It covers the 16F84A's 8 ms and every erase's 10 ms, but not the 20 ms a
// 16C84, 16F84 or 16F83 may take (ChipFacts.h): most finish in 10 ms. The
// fast Write waits the chips' facts instead.
inline constexpr uint32_t kProgrammingWaitMs = 12;
inline constexpr uint16_t kLoadConfigurationData = 0x3FFF;
inline constexpr uint32_t kConfigWordsRead = 128;
inline constexpr uint32_t kConfigWordsWritten = 16;
inline constexpr uint32_t kProgressStep = 16;

// The chip erase; a chip with factory calibration has it read first and
// put back after. The second form is for a caller that has read it.
void eraseChip(State& s);
void eraseChipAfterCalibrationRead(State& s);
void readCode(State& s, uint32_t count);
void writeCode(State& s, uint32_t count);
void readData(State& s);
void writeData(State& s);
void readConfig(State& s);
void writeConfig(State& s);

// The frame of an operation, for the stages of a family's own (chip/
// families): its start text and entry, its completion text, its progress,
// and the verify error that ends it.
void beginChipOperation(State& s, const char* startText);
void finishChipOperation(State& s, const char* completionText);
void chipOperationProgress(State& s, uint32_t range, uint32_t item);
void failChipVerify(State& s, const char* text, uint32_t address, uint32_t expected, int32_t read);

}  // namespace burnet
