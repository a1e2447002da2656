// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The steps the enhanced family's operations (EnhancedMidrange.h) are made
// of, each within programming mode ("Entered") or one command and its word,
// for the Write and write --fast alike. Failures travel in the link's flags.

#include <cstdint>
#include <string>
#include <vector>

#include "chip/families/EnhancedMidrange.h"

namespace burnet::enhanced {

inline constexpr uint16_t kBlank = 0x3FFF;
inline constexpr uint8_t kBlankCell = 0xFF;

// At least us microseconds: whole milliseconds slept, the rest in ticks.
void waitUs(LinkState& s, uint32_t us);
bool failed(const LinkState& s);
// The box, and both flags; programming mode is left by the operation.
void fail(LinkState& s, const std::string& text);
void increments(LinkState& s, uint32_t count);
int32_t readWord(LinkState& s, uint8_t command);
void load(LinkState& s, uint8_t command, uint16_t word);
// Begin Internally Timed Programming and its wait.
void program(LinkState& s, uint32_t waitUsMax);
bool verifyFailed(LinkState& s, const char* memory, uint32_t address, uint32_t expected,
                  int32_t read);
bool enter(LinkState& s, const MclrWaits& entry);
// Load Configuration: the counter at 8000h, nothing written.
void toConfigurationMemory(LinkState& s);
bool readIdentityEntered(LinkState& s, EnhancedIdentity& out);
void bulkEraseEntered(LinkState& s, const EnhancedChip& chip);
bool rowBlank(const std::vector<uint16_t>& words, uint32_t from, uint32_t count);
bool writeProgramEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                         const EnhancedProgress& progress);
// Compares program memory with image, or with into reads it.
bool verifyProgramEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image,
                          std::vector<uint16_t>* into);
bool writeConfigWordEntered(LinkState& s, uint32_t address, uint16_t word, uint16_t mask,
                            uint32_t waitUsMax, bool loadConfiguration);
bool writeIdsEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image);
bool writeDataEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image);
bool writeConfigWordsEntered(LinkState& s, const EnhancedChip& chip, const EnhancedImage& image);
bool calibrationKept(LinkState& s, const EnhancedIdentity& before, const EnhancedIdentity& after);
bool readAllEntered(LinkState& s, const EnhancedChip& chip, EnhancedImage& image,
                    const EnhancedProgress& progress);

}  // namespace burnet::enhanced
