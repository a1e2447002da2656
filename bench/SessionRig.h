// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh programmer for one timed session: the bench's emulated chip with a
// program on it (or erased), and the image a Write puts on it.

#include <cstdint>
#include <string>

#include "BenchProgrammer.h"
#include "chip/MemoryImage.h"

namespace burnet::bench {

// A fresh programmer, chip and clock for every session.
struct SessionRig : BenchProgrammer {
    // A chip that holds a program, IDs, a configuration word and cells; or,
    // with filled false, an erased one.
    explicit SessionRig(bool filled = true, sim::ChipKind kind = options().chip,
                        sim::ChipModelSwitches switches = {})
        : BenchProgrammer(kind, switches) {
        s.portAddress = 0x378;
        ui.device = deviceIndexOf(kind);
        chip.setLineLogging(false);
        if (!filled) {
            return;
        }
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

    // What a Write puts on the chip: every word and cell different from it.
    void fillImage() {
        for (uint32_t w = 0; w < 1024; ++w) {
            s.image.putWord(codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
        }
        for (uint32_t id = 0; id < 4; ++id) {
            s.image.putWord(configOffset(0x2000 + id), 0x3F00 + id);
        }
        s.image.putWord(configOffset(0x2007), 0x3FF2);
        for (uint32_t c = 0; c < kDataCells; ++c) {
            s.image.put(dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
        }
    }

    // Empty when the chip and the image agree on every word and cell.
    std::string mismatch() {
        for (uint32_t w = 0; w < chip.programWords(); ++w) {
            if (chip.programWord(w) != s.image.word(codeOffset(w))) {
                return "program word " + std::to_string(w) + " differs";
            }
        }
        for (uint32_t c = 0; c < kDataCells; ++c) {
            if (chip.dataCell(c) != s.image.at(dataOffset(c))) {
                return "data cell " + std::to_string(c) + " differs";
            }
        }
        if (chip.configWord(0x2007) != s.image.word(configOffset(0x2007))) {
            return "configuration word differs";
        }
        return {};
    }
};

}  // namespace burnet::bench
