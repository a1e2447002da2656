// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-cli: the chip programmer from a shell or a Makefile.
//   burnet-cli [options] COMMAND [FILE]
// "burnet-cli --help" lists the commands and options.

#include <cstdio>

#include "app/cli/CliOptions.h"
#include "app/cli/CliRun.h"
#include "platform/StopSignals.h"

int main(int argc, char** argv) {
    using namespace burnet::cli;
    CliOptions options;
    std::string message;
    switch (parseCommandLine(argc, argv, options, message)) {
        case ParseOutcome::Help: std::fputs(message.c_str(), stdout); return kExitDone;
        case ParseOutcome::Usage:
            std::fprintf(stderr, "burnet-cli: %s (burnet-cli --help lists the options)\n",
                         message.c_str());
            return kExitUsage;
        case ParseOutcome::Run: break;
    }
    // Ctrl-C, a hang-up, kill: the chip operation ends cleanly, the port is
    // let go, and the status says which signal it was (128 + its number).
    burnet::catchStopSignals();
    return runCli(options, processIo());
}
