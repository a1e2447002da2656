// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/BoardSequence.h"

#include <string>

#include "firmware/core/BoardPinMap.h"
#include "sim/EmulatedChip.h"

namespace burnet::board {

namespace {

namespace pinmap = firmware::pinmap;
constexpr uint64_t kNsPerMs = 1000000;
constexpr uint8_t kVppBit = pinmap::bitOf(pinmap::kVppOn);
constexpr uint8_t kMclrLowBit = pinmap::bitOf(pinmap::kMclrLow);

void runMs(rig::SimavrBoard& board, uint64_t ms) {
    board.runUntilNs(board.nowNs() + ms * kNsPerMs);
}

// Sends a frame and runs the board until its last reply has arrived.
void frame(rig::SimavrBoard& board, const std::string& bytes, size_t replies) {
    board.sendToBoard(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    size_t seen = 0;
    std::string line;
    for (int ms = 0; ms < 2000 && seen < replies; ++ms) {
        runMs(board, 1);
        auto& out = board.fromBoard();
        while (!out.empty() && out.front().ns <= board.nowNs()) {
            line += static_cast<char>(out.front().byte);
            out.pop_front();
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\n\r") == 0) {
                ++seen;
                line.clear();
            }
        }
    }
}

bool on(const rig::BoardLineState& s, uint8_t bit) {
    return (s.ddrD & s.portD & bit) != 0;
}

}  // namespace

PinSequence recordFirmwareSequence() {
    sim::EmulatedChip chip{sim::ChipKind::PIC16F84};
    chip.setProgramWord(0, 0x2ABC);
    rig::SimavrBoard board{chip};
    std::string error;
    if (!board.load(BURNET_FIRMWARE_ELF, error)) {
        return {};
    }
    board.setLineRecording(true);
    runMs(board, 20);
    board.fromBoard().clear();
    PinSequence sequence;
    sequence.startNs = board.nowNs() - kNsPerMs;
    frame(board, "6P", 2);                      // the identification, P O K
    frame(board, std::string("6K\x02", 3), 2);  // Load Data
    frame(board, std::string("6W\x34\x12", 4), 2);
    sequence.afterDataWordNs = board.nowNs();
    frame(board, std::string("6K\x04", 3), 2);  // Read Data
    frame(board, "6R", 2);
    frame(board, "6O", 1);
    runMs(board, 3);
    sequence.endNs = board.nowNs();
    // The state that holds at the start, then every change after it.
    for (const auto& s : board.lineRecord()) {
        if (s.ns <= sequence.startNs) {
            if (sequence.states.empty()) {
                sequence.states.push_back(s);
            } else {
                sequence.states.back() = s;
            }
            sequence.states.back().ns = sequence.startNs;
        } else {
            sequence.states.push_back(s);
        }
    }
    return sequence;
}

PinSequence withoutDeadTime(const PinSequence& sequence) {
    PinSequence bare = sequence;
    for (size_t i = 1; i < bare.states.size(); ++i) {
        const auto& before = bare.states[i - 1];
        auto& now = bare.states[i];
        const bool vppOff = on(before, kVppBit) && !on(now, kVppBit);
        const bool lowOff = on(before, kMclrLowBit) && !on(now, kMclrLowBit);
        if (i + 1 < bare.states.size() && (vppOff || lowOff)) {
            auto& next = bare.states[i + 1];
            const bool otherOn = vppOff ? on(next, kMclrLowBit) && !on(now, kMclrLowBit)
                                        : on(next, kVppBit) && !on(now, kVppBit);
            if (otherOn && next.ns - now.ns < 100000) {
                next.ns = now.ns + 1;
            }
        }
    }
    return bare;
}

PinSequence hungWithBothStagesOn(const PinSequence& sequence, uint32_t holdMs) {
    PinSequence hung;
    hung.startNs = sequence.startNs;
    const uint64_t at = sequence.afterDataWordNs;
    for (const auto& s : sequence.states) {
        if (s.ns < at) {
            hung.states.push_back(s);
        }
    }
    rig::BoardLineState both = hung.states.back();
    both.ns = at;
    both.portD |= kMclrLowBit;
    hung.states.push_back(both);
    rig::BoardLineState reset{};
    reset.ns = at + holdMs * kNsPerMs;
    reset.chipData = true;
    hung.states.push_back(reset);
    hung.afterDataWordNs = at;
    hung.endNs = reset.ns + 5 * kNsPerMs;
    return hung;
}

}  // namespace burnet::board
