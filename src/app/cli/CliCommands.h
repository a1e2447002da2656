// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of burnet-cli, one row each: what the argument parser offers
// and what the runner checks and calls. A new command is one more row.

#include <span>
#include <string>

#include "app/cli/CliOptions.h"

namespace burnet::cli {

class CommandContext;

enum class FileArgs {
    None,
    One,       // FILE, required
    Optional,  // FILE, or the chip
    InOut,     // IN and OUT
    Action,    // ACTION, required, then DEVICE, optional
};

enum class ChipUse {
    Never,
    Always,
    WithoutFile,  // when no FILE is given, or with --to-chip
};

struct CliCommand {
    const char* name;
    const char* help;
    FileArgs files;
    const char* fileHelp;  // for FILE, or for IN then OUT (two texts)
    const char* outHelp;
    ChipUse chip;
    bool printerPortOnly;  // works on the printer-port adapter only
    bool needsTerminal;    // asks about the adapter as it goes
    int (*run)(CommandContext&);
    const char* examples = nullptr;  // the command's own example lines, for its --help
};

std::span<const CliCommand> cliCommands();

// The row of a command name; nullptr for none.
const CliCommand* findCliCommand(const std::string& name);

// "read, write, ..." in the table's order.
std::string cliCommandNames();

// Whether the command as given does chip work.
bool touchesChip(const CliCommand& command, const CliOptions& options);

}  // namespace burnet::cli
