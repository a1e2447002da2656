// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/rig/LineTiming.h"

#include <algorithm>
#include <cstdio>

namespace burnet::rig {

namespace {

enum class Phase { Command, LoadWord, ReadWord };

constexpr int kCommandBits = 6;
constexpr int kWordClocks = 16;

Phase phaseAfter(uint32_t command) {
    switch (command & 0x3F) {
        case 0:
        case 2:
        case 3: return Phase::LoadWord;
        case 4:
        case 5: return Phase::ReadWord;
        default: return Phase::Command;
    }
}

void lower(uint64_t& figure, uint64_t value) {
    figure = std::min(figure, value);
}

}  // namespace

LineTiming measureLineTiming(const std::vector<sim::LineChange>& log) {
    LineTiming t;
    bool data = true;
    bool haveRise = false;
    bool haveFall = false;
    bool haveDataChange = false;
    bool holdOpen = false;
    bool afterCommand = false;
    uint64_t lastRise = 0;
    uint64_t lastFall = 0;
    uint64_t lastDataChange = 0;
    Phase phase = Phase::Command;
    int count = 0;
    uint32_t command = 0;
    for (const sim::LineChange& c : log) {
        switch (c.line) {
            case 'M':
                phase = Phase::Command;
                count = 0;
                command = 0;
                holdOpen = false;
                afterCommand = false;
                break;
            case 'D':
                if (holdOpen) {
                    lower(t.holdNs, c.ns - lastFall);
                    holdOpen = false;
                }
                data = c.level;
                lastDataChange = c.ns;
                haveDataChange = true;
                break;
            case 'C':
                if (c.level) {
                    if (haveFall) {
                        lower(t.clockLowNs, c.ns - lastFall);
                    }
                    if (afterCommand) {
                        lower(t.commandToNextNs, c.ns - lastFall);
                        afterCommand = false;
                    }
                    lastRise = c.ns;
                    haveRise = true;
                    break;
                }
                if (haveRise) {
                    lower(t.clockHighNs, c.ns - lastRise);
                }
                lastFall = c.ns;
                haveFall = true;
                if (phase != Phase::ReadWord) {
                    if (haveDataChange) {
                        lower(t.setupNs, c.ns - lastDataChange);
                    }
                    holdOpen = true;
                    ++t.bitsTaken;
                }
                ++count;
                if (phase == Phase::Command) {
                    command |= static_cast<uint32_t>(data) << (count - 1);
                    if (count == kCommandBits) {
                        ++t.commands;
                        afterCommand = true;
                        phase = phaseAfter(command);
                        count = 0;
                        command = 0;
                    }
                } else if (count == kWordClocks) {
                    phase = Phase::Command;
                    count = 0;
                }
                break;
        }
    }
    return t;
}

std::string describe(const LineTiming& t) {
    auto line = [](const char* what, uint64_t ns, uint64_t minimumNs) {
        char text[128];
        if (ns == LineTiming::kNone) {
            std::snprintf(text, sizeof text, "%-28s none\n", what);
        } else if (minimumNs == 0) {
            std::snprintf(text, sizeof text, "%-28s %8.3f us\n", what, ns / 1000.0);
        } else {
            std::snprintf(text, sizeof text, "%-28s %8.3f us  (chip minimum %.3f us, %.1fx)\n",
                          what, ns / 1000.0, minimumNs / 1000.0,
                          static_cast<double>(ns) / static_cast<double>(minimumNs));
        }
        return std::string(text);
    };
    std::string text;
    text += line("set-up before falling edge", t.setupNs, sim::kSetupHoldNs);
    text += line("hold after falling edge", t.holdNs, sim::kSetupHoldNs);
    text += line("clock high", t.clockHighNs, 0);
    text += line("clock low", t.clockLowNs, 0);
    text += line("command to next clock", t.commandToNextNs, sim::kCommandDelayNs);
    char counts[96];
    std::snprintf(counts, sizeof counts, "%llu commands, %llu bits taken\n",
                  static_cast<unsigned long long>(t.commands),
                  static_cast<unsigned long long>(t.bitsTaken));
    return text + counts;
}

}  // namespace burnet::rig
