// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding a smaller chip in the socket after a write. A chip's address
// counter wraps at its own size: a PIC 16F83 written as a 16F84 takes words
// 512-1023 over words 0-511, and each word still reads back right just after
// it is written. So once the last word is written, the words a wrap would
// have overwritten are read again: for each smaller size in the device
// table, the first word the file names below that size whose last alias
// holds another value; usually word 0, one Read Data. The counter must stand
// where word 0 answers on every chip: at 0 after an entry into programming
// mode, or one past the last word of a whole program memory (the selected
// chip's size, a multiple of every smaller one).

#include <cstdint>
#include <functional>
#include <vector>

#include "chip/DeviceTable.h"
#include "chip/MemoryImage.h"
#include "chip/State.h"

namespace burnet {

// The word written at program address w, or -1 where none was.
using WordWritten = std::function<int32_t(uint32_t)>;

// A write of every word of the image's program memory.
WordWritten everyImageWord(const MemoryImage& image);

// The words to read back, ascending, after words 0 to end - 1 were written
// as written says; empty when no smaller chip would show in them.
std::vector<uint32_t> wrapWitnesses(const DeviceTable& devices, uint32_t end,
                                    const WordWritten& written);

struct WrapReadBack {
    bool linkFailed = false;  // the link's own box has said why
    bool held = true;         // every witness reads back as written
    uint32_t address = 0;     // the first that did not
    uint16_t expected = 0;
    int32_t read = 0;
};

// Reads the witnesses back with the counter where word 0 answers (above),
// stepping it up to each, against what was written there; stops at the
// first that differs.
WrapReadBack readWrapWitnesses(State& s, const std::vector<uint32_t>& witnesses,
                               const WordWritten& written);

// The verify error's text for a word a wrap overwrote.
inline constexpr char kWrapVerifyText[] =
    "Verify error during code programming !!!\n\nA word written earlier reads back changed: "
    "the chip in the socket has fewer program words than the one selected.\n\n";

}  // namespace burnet
