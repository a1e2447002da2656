// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Read and Write commands: the chip operations chained into one transfer
// of the selected memories, program memory, then data memory, then
// configuration memory, stopping the chain after a failure.

#include "chip/State.h"

namespace burnet {

inline constexpr uint32_t kSessionPauseMs = 2000;

// The memories a read brings in besides the configuration memory.
struct ReadStages {
    bool code = true;
    bool data = true;
};

// The read's stages in order, each with its progress bar: program memory,
// data memory, configuration memory, the chain stopped after a failure.
// The configuration word stays as the chip holds it.
void runReadStages(State& s, ReadStages stages);

// The Read command: the stages the "Code mem" and "Data mem" boxes choose,
// then the hex view and the fuse controls brought up to date.
void ReadSession(State& s);
void WriteSession(State& s);

}  // namespace burnet
