// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a chip read can only mean when every word came back alike: a
// protected chip, whose program memory or data memory reads as zeros, or no
// chip at all on a device with an ID (every word and the ID all ones, or all
// zeros).

#include <string>
#include <vector>

#include "chip/DeviceTable.h"
#include "chip/MemoryImage.h"

namespace burnet {

inline constexpr char kProtectedWarning[] = "the code is protected; it reads as zeros";
inline constexpr char kDataProtectedWarning[] = "the data memory is protected; it reads as zeros";
inline constexpr char kNoChipWarning[] = "no chip answers";

// What a read took in: program memory, data memory (the configuration
// memory always).
struct ReadParts {
    bool code;
    bool data;
};

// The warnings for an image just read from a chip of that row.
std::vector<std::string> readWarnings(const MemoryImage& image, const DeviceEntry& row,
                                      ReadParts parts);

}  // namespace burnet
