// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Write that programs only what differs, at the chip's own pace. It reads
// each location the file names and programs only the program words, ID
// words, data cells and configuration word whose value the chip does not
// hold yet, each read back at once. The Write session stays as it is; this
// one is built from the same primitives and steps beside it.
//
// The job takes two programming-mode periods, as few as the chip's address
// counter allows: it only counts up, and the configuration word (0x2007),
// which says whether the chip may be written without an erase, lies above
// program memory. The first period reads the configuration word and, when
// the chip is code-protected or its protection is to change (or its cycle
// does not erase before writing), erases the chip; the second walks program
// and data memory together (data cell c sits at counter value c) and then
// the ID words and the configuration word. No pauses; the MCLR waits are the
// short ones below and each programming cycle waits the chip's own cycle
// time from its facts (ChipFacts.h): command 8 on a word or cell, or, on a
// chip that has it, Begin Programming Only (command 24) into a word that is
// erased (0x3FFF). Such a chip's program memory is read whole in the first
// period: when a bulk erase of it and command 24 for every word costs less
// chip time than writing the changed words as they are, it is erased at the
// start of the second, and the words the file does not name are written
// back.

#include <cstdint>
#include <vector>

#include "chip/ImageCompare.h"
#include "chip/State.h"
#include "link/ProgrammerLink.h"

namespace burnet {

// The entry into programming mode, each level held 10 ms. What the chips
// need is far less: clock and data low 100 ns before MCLR rises (TSET0) and
// 5 us at Vpp before the first clock (THLD0), in Microchip's programming
// documents DS30262 and DS30189, and MCLR low for 2 us (TmcL) in the data
// sheets DS30430 and DS35007. The rest is for the adapter: its MCLR stage
// switches Vpp through a transistor and a pull-up into the MCLR line and its
// decoupling, which settles within a few milliseconds; 10 ms a level leaves
// room for a slow stage, or for one that also brings up the chip's supply.
inline constexpr MclrWaits kFastMclrWaits{10, 10, 10};

// Why a chip must be erased before a file can be written into it.
enum class EraseNeed {
    None,
    CodeProtected,      // reads of its program memory say nothing
    ProtectionChanges,  // the file's configuration word protects, or no longer does
    CycleWritesOnly,    // its programming cycle does not erase a location first
};

struct FastWriteResult {
    bool cancelled = false;  // the confirmation was not answered with OK
    EraseNeed eraseNeed = EraseNeed::None;
    bool erased = false;  // the chip was erased first
    // Program memory alone was bulk erased, a quicker way for a chip with
    // Begin Programming Only when most of it changes.
    bool programMemoryErased = false;
    // Words went into erased locations with Begin Programming Only.
    bool programOnly = false;
    bool eraseRefused = false;     // it had to be, but autoChipErase is off: nothing written
    uint32_t wordsProgrammed = 0;  // program, ID and configuration words
    uint32_t wordsSkipped = 0;     // named words the chip already held
    uint32_t cellsProgrammed = 0;
    uint32_t cellsSkipped = 0;
    uint32_t rowsWritten = 0;  // on a chip of the row family: the rows its cycles wrote
    // The locations that did not read back what was programmed (or, for a
    // configuration word the file does not name, what it held), in the
    // order a comparison lists them: program words, configuration words,
    // cells.
    std::vector<ImageDifference> mismatches;
};

// Whether, and why, the chip must be erased before the file can be written:
// from the chip's configuration word and the file's, when the file names it.
EraseNeed fastWriteEraseNeed(const DeviceEntry& row, uint16_t chipConfigWord,
                             bool fileNamesConfigWord, uint16_t fileConfigWord);

// Writes the named locations of s.image into the chip of the selected device
// (asking first when confirmWriting is on). The erase, when the chip needs
// one, is done only with autoChipErase on. A link failure, a needed erase
// that may not be done or a location that does not read back sets
// sessionFailed; the mismatches are in the result.
FastWriteResult FastWriteSession(State& s, const ImageMask& named);

}  // namespace burnet
