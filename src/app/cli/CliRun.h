// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs one command of the command-line tool over the core: the chip
// operations and sessions, the buffer files, the configuration-word rules
// and the hardware aids, with the port and the time the options choose.

#include <cstdio>

#include "app/cli/CliOptions.h"
#include "app/programmer/PortChoice.h"

namespace burnet::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CliIo {
    std::FILE* in = stdin;
    std::FILE* out = stdout;  // results: dumps, decoded words, differences, the ports list
    std::FILE* err = stderr;  // status lines, progress bars, messages
    bool inIsTerminal = false;
    bool errIsTerminal = false;
    EnvironmentLookup lookup;                  // the process environment
    const char* const* environment = nullptr;  // for the ports list
};

// The process's own streams, terminals and environment.
CliIo processIo();

// The exit status: 0 done, 1 the operation failed, 2 the options were wrong
// (nothing has touched a chip then).
int runCli(const CliOptions& options, const CliIo& io);

}  // namespace burnet::cli
