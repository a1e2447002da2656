// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole programmer on the bench, for the tests of the sessions and the
// commands: the emulated programmer of tests/support with a settings folder
// of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/EmulatedProgrammer.h"
#include "ui/Commands.h"

namespace burnet::test {

class EmulatedBench : public EmulatedProgrammerTest {
protected:
    explicit EmulatedBench(sim::ChipKind kind = sim::ChipKind::PIC16F84,
                           sim::ChipModelSwitches switches = {})
        : EmulatedProgrammerTest(kind, switches) {}

    void SetUp() override {
        char pattern[] = "/tmp/burnet-bench-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        commands.settingsDir = dir;
        s.portAddress = 0x378;
        ui.device = 1;
    }

    void TearDown() override {
        std::filesystem::remove_all(dir);
        EmulatedProgrammerTest::TearDown();
    }

    // Every program word, ID word, the configuration word and every cell set.
    void fillImage() {
        for (uint32_t w = 0; w < 1024; ++w) {
            s.image.putWord(codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
        }
        for (uint32_t k = 0; k < 16; ++k) {
            s.image.putWord(configOffset(0x2000 + k), k < 4 ? 0x3F00 + k : 0);
        }
        s.image.putWord(configOffset(0x2007), 0x3FF2);
        for (uint32_t c = 0; c < kDataCells; ++c) {
            s.image.put(dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
        }
    }

    void fillChip() {
        for (uint32_t w = 0; w < chip.programWords(); ++w) {
            chip.setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
        }
        for (uint32_t id = 0; id < 4; ++id) {
            chip.setConfigWord(0x2000 + id, 0x0100 + id);
        }
        chip.setConfigWord(0x2007, 0x3FF9);
        for (uint32_t c = 0; c < kDataCells; ++c) {
            chip.setDataCell(c, static_cast<uint8_t>(0xFF - c));
        }
    }

    std::string dir;
    CommandContext commands{s, "."};
};

}  // namespace burnet::test
