// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// burnet-cli chips: the chips the program serves, from which files; with
// --check, the faults of chip files, each with its file and line.

#include <string>
#include <vector>

#include "chip/chipfile/ChipSet.h"

namespace burnet::cli {

class CommandContext;

// The listing: one row per chip with its family, sizes, device ID and file
// (the user's marked), then the files left out.
std::string chipsReport(const ChipSet& set);

// The table of faults of the files checked ("FILE:LINE  FAULT"), or a line
// per good file; faulty is set when any file has a fault.
std::string chipCheckReport(const std::vector<std::string>& files, const std::string& shippedFolder,
                            bool& faulty);

int runChipsCommand(CommandContext& c);

}  // namespace burnet::cli
