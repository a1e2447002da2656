// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The enhanced mid-range family's algorithm (DS41390C): entry at 9 V with
// VPP first, or by low voltage with the "MCHP" key and MCLR held low; the
// 6-bit commands with Load Configuration to 8000h and Reset Address; a
// program memory written a row of latches at a time, internally timed; the
// bulk erase of Figure 5-8; the device ID read before anything is written;
// the calibration words at 8009h and 800Ah read, reported and never erased
// or written. Each operation is one programming-mode exchange over the five
// link primitives; failures travel in the link's flags, with a box.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chip/families/EnhancedChips.h"
#include "link/LinkState.h"
#include "link/ProgrammerLink.h"

namespace burnet {

// The family's programming commands (DS41390C Table 4-1).
enum EnhancedCommand : uint8_t {
    kEnhancedLoadConfiguration = 0x00,
    kEnhancedLoadProgram = 0x02,
    kEnhancedLoadData = 0x03,
    kEnhancedReadProgram = 0x04,
    kEnhancedReadData = 0x05,
    kEnhancedIncrement = 0x06,
    kEnhancedResetAddress = 0x16,
    kEnhancedBeginInternal = 0x08,
    kEnhancedBeginExternal = 0x18,
    kEnhancedEndExternal = 0x0A,
    kEnhancedBulkEraseProgram = 0x09,
    kEnhancedBulkEraseData = 0x0B,
    kEnhancedRowErase = 0x11,
};

// A chip's memories as the family holds them: program words, the four user
// IDs, the two configuration words and the data cells.
struct EnhancedImage {
    std::vector<uint16_t> program;
    std::array<uint16_t, kEnhancedIdWords> ids{0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF};
    uint16_t config1 = 0x3FFF;
    uint16_t config2 = 0x3FFF;
    std::vector<uint8_t> data;
};

EnhancedImage erasedEnhancedImage(const EnhancedChip& chip);

// What the chip says of itself before anything is written.
struct EnhancedIdentity {
    uint16_t deviceId = 0;  // the word at 8006h, revision included
    std::array<uint16_t, kEnhancedCalibrationWords> calibration{};
};

// How the chip is entered: by the key when lowVoltage, else at 9 V with VPP
// first (section 4.1.1: strongly recommended).
MclrWaits enhancedEntry(bool lowVoltage);
// The same with the least waits the chip needs (TENTH, 250 us, rounded up to
// 1 ms), for write --fast.
MclrWaits enhancedFastEntry(bool lowVoltage);

// Reports a step's progress: a range and a position, as setProgress.
using EnhancedProgress = std::function<void(uint32_t range, uint32_t position)>;

// Each returns false after a failure, whose box has been shown.
bool readEnhancedIdentity(LinkState& s, const MclrWaits& entry, EnhancedIdentity& out);
// The chip's device ID against the chip's; false, with a box, when another
// chip answers.
bool checkEnhancedDeviceId(LinkState& s, const EnhancedChip& chip, const EnhancedIdentity& id);
// An Erase and a Write put the chip's identity as read before anything in
// *seen, when given, for the calibration words shown after them.
bool eraseEnhanced(LinkState& s, const EnhancedChip& chip, const MclrWaits& entry,
                   EnhancedIdentity* seen = nullptr);
// Identity and device ID checked, bulk erase, program rows, user IDs, data
// cells, then the configuration words, each verified; the calibration words
// read again after and compared.
bool writeEnhanced(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                   const MclrWaits& entry, const EnhancedProgress& progress = {},
                   EnhancedIdentity* seen = nullptr);
bool readEnhanced(LinkState& s, const EnhancedChip& chip, EnhancedImage& image,
                  const MclrWaits& entry, const EnhancedProgress& progress = {});

// "Calibration words: 0x8009 0x1E2A, 0x800A 0x3F55".
std::string enhancedCalibrationText(const EnhancedIdentity& id);

// The least a Write of the image can take on the chip: its cycles' maxima.
uint64_t enhancedWriteFloorUs(const EnhancedChip& chip, const EnhancedImage& image);

}  // namespace burnet
