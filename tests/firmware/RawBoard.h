// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's firmware in simavr spoken to byte by byte, without the host's
// link: what it sends back as lines, its pins recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/rig/SimavrBoard.h"
#include "sim/EmulatedChip.h"
#include "support/CheckedLines.h"

namespace burnet::test {

inline constexpr uint64_t kRawNsPerMs = 1000000;

struct RawBoard {
    // bootloader: an Intel HEX run in the boot section, or nullptr.
    explicit RawBoard(sim::ChipKind kind = sim::ChipKind::PIC16F84,
                      const char* bootloader = nullptr)
        : chip(kind) {
        std::string error;
        loaded = board.load(BURNET_FIRMWARE_ELF, error) &&
                 (!bootloader || board.loadBootloader(bootloader, error));
        EXPECT_TRUE(loaded) << error;
        chip.setLineLogging(false);
        board.setLineRecording(true);
        runMs(bootloader ? 3000 : 20);
        lines();  // the announcement
    }
    void runMs(uint64_t ms) { board.runUntilNs(board.nowNs() + ms * kRawNsPerMs); }
    // The board's frames ("#E01\r") go with their numbers and checks, the
    // serial link's ("6P") as they are.
    void send(const std::string& text) {
        const std::string bytes = withChecks(text, number);
        board.sendToBoard(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // The lines the board has sent by now, each without its LF CR, and
    // without number and check where its check holds.
    std::vector<std::string> lines() {
        auto& out = board.fromBoard();
        while (!out.empty() && out.front().ns <= board.nowNs()) {
            pending += static_cast<char>(out.front().byte);
            out.pop_front();
        }
        std::vector<std::string> done;
        for (size_t end; (end = pending.find("\n\r")) != std::string::npos;) {
            done.push_back(bodyOf(pending.substr(0, end)));
            pending.erase(0, end + 2);
        }
        return done;
    }
    // The first time from fromNs on that the record shows a line going high
    // (bit of PORTD, or of PORTB with portB), or 0.
    uint64_t firstOnNs(uint8_t bit, uint64_t fromNs, bool portB = false) const {
        bool was = true;
        for (const auto& r : board.lineRecord()) {
            const bool on = portB ? (r.ddrB & r.portB & bit) != 0 : (r.ddrD & r.portD & bit) != 0;
            if (r.ns >= fromNs && !was && on) {
                return r.ns;
            }
            was = on;
        }
        return 0;
    }
    // Whether the record from fromNs on shows the pump running with the
    // clamp at 13 V (D10 low, A3 an output at 0 V).
    bool pumpAt13VSince(uint64_t fromNs) const {
        for (const auto& r : board.lineRecord()) {
            const bool a3Low = (r.ddrC & kVpp13VBit) && !(r.portC & kVpp13VBit);
            if (r.ns >= fromNs && r.pump && !(r.ddrB & r.portB & kVpp9VBit) && a3Low) {
                return true;
            }
        }
        return false;
    }
    // The first time from fromNs on that MCLR is at VDD (VDD on, both MCLR
    // stages off), or 0.
    uint64_t mclrAtVddSince(uint64_t fromNs) const {
        for (const auto& r : board.lineRecord()) {
            const uint8_t on = r.ddrD & r.portD;
            if (r.ns >= fromNs && (on & kVddOnBit) && !(on & (kVppOnBit | kMclrLowBit))) {
                return r.ns;
            }
        }
        return 0;
    }

    static constexpr uint8_t kVppOnBit = 0x04;    // D2
    static constexpr uint8_t kMclrLowBit = 0x08;  // D3
    static constexpr uint8_t kVddOnBit = 0x10;    // D4
    static constexpr uint8_t kPgmRb4Bit = 0x80;   // D7
    static constexpr uint8_t kVpp9VBit = 0x04;    // D10, PORTB
    static constexpr uint8_t kIcspPgmBit = 0x10;  // D12, PORTB
    static constexpr uint8_t kVpp13VBit = 0x08;   // A3, PORTC

    sim::EmulatedChip chip;
    rig::SimavrBoard board{chip};
    std::string pending;
    uint8_t number = 0;
    bool loaded = false;
};

}  // namespace burnet::test
