#pragma once
// The Read and Write commands: the chip operations chained into one transfer
// of the selected memories, program memory, then data memory, then
// configuration memory, stopping the chain after a failure.

#include "chip/State.h"

namespace burnet {

inline constexpr uint32_t kSessionPauseMs = 2000;

void ReadSession(State& s);
void WriteSession(State& s);

}  // namespace burnet
