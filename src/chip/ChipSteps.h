// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The steps of one item that the chip operations and the sessions are built
// from, each a short run of the programmer-link primitives at the chip's
// address counter.

#include <cstdint>

#include "chip/ChipFacts.h"
#include "chip/State.h"
#include "link/ProgrammerLink.h"

namespace burnet {

// Enters programming mode in the selected chip's order (its profile's
// entry: VPP before VDD on the chips that want it) with the waits given.
void enterChipProgramMode(State& s, MclrWaits waits = kStandardMclrWaits);
// The same from programming mode: left and entered again, the address
// counter back at 0 (on a board's line without leaving it, where it can).
void enterChipProgramModeAgain(State& s, MclrWaits waits);

// Load Configuration's data word, after the command; the counter is at 0x2000.
void sendLoadConfigurationWord(State& s);

// Sends the word after its Load Data command, begins the erase/programming
// cycle and waits waitMs for it.
void programLoadedWord(State& s, uint16_t word, uint32_t waitMs);

// Sends a read command (Read Data from program or data memory) and reads the
// word the chip returns.
int32_t readItem(State& s, uint8_t readCommand);

// The erase that clears program memory, data memory and the configuration
// word even on a code-protected chip, with the counter at 0x2007: commands 1
// and 7, Begin Programming, a wait, 1 and 7 again and a wait.
void eraseAtConfigWord(State& s, uint32_t waitMs);

// Sends the steps of an erase sequence (its commands and data words), waiting
// waitMs after each step that says so. False, and nothing more sent, when the
// link failed on the first command.
bool runEraseSequence(State& s, const EraseSequence& sequence, uint32_t waitMs);

// The facts of the selected device (the 16F84's when the row has none).
const ChipFacts& selectedChipFacts(const State& s);

// Whether a word read back from address holds what was written there: on
// a configuration word of the chip, in the bits it implements only.
bool readBackHolds(const DeviceEntry& row, uint32_t address, uint32_t written, int32_t read);

}  // namespace burnet
