// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands that work on files (and config, which reads the word from a
// file or the chip): each runs over the context and returns the exit status.

#include "app/cli/CommandContext.h"

namespace burnet::cli {

int runConfigCommand(CommandContext& c);
int runConvertCommand(CommandContext& c);
int runPortsCommand(CommandContext& c);

}  // namespace burnet::cli
