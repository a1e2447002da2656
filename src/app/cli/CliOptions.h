// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of burnet-cli: one command, its files, and the options
// that say which chip, which port and how to go about it.

#include <string>
#include <vector>

namespace burnet::cli {

struct CliOptions {
    std::string command;             // read, write, verify, erase, dump, config, convert, ...
    std::vector<std::string> files;  // the command's FILE arguments, in order
    int device = 1;                  // a device-list index: 0 16C84, 1 16F84, 2 16F83, 3 16F84A
    // An enhanced mid-range chip's name (chip/families/EnhancedChips.h), whose
    // commands run by the family's own algorithm; empty for a device-list chip.
    std::string enhancedChip;
    std::string port = "lpt2";
    bool noCode = false;
    bool noData = false;
    bool noErase = false;
    std::string wiringFile;  // empty: the default wiring
    bool yes = false;
    bool force = false;  // write or erase a chip that answers with another chip's device ID
    bool quiet = false;
    std::string traceFile;  // empty: no trace
    bool realTime = false;
    bool plainFrames = false;  // no board frames: one serial frame per primitive
    bool lowVoltage = false;   // --lvp: the chip's low-voltage entry, on the programmer board
    bool rawImage = false;     // --format raw-image
    std::string fuseSettings;  // config --set
    bool toChip = false;       // config --to-chip
    bool fast = false;         // write --fast
    bool checkChips = false;   // chips --check
    bool overwriteCalibration = false;  // a file's OSCCAL and BG bits go in over the chip's
    std::string adapterVppText;         // --adapter-vpp as given: "13" or "9"
    uint16_t adapterVppMv = 13000;      // its value: what the printer-port adapter's VPP is
    std::string osccalText;             // --osccal as given
    int osccal = -1;                    // its value, 0x34NN; -1: not given
};

enum class ParseOutcome {
    Run,    // options filled
    Help,   // message holds the help text, for standard output
    Usage,  // message holds one line saying what is wrong
};

// The device-list index for "16C84", "16F84", "16F83" or "16F84A" (any case,
// "PIC" before it allowed); -1 for anything else.
int deviceIndexFromName(const std::string& name);

ParseOutcome parseCommandLine(int argc, const char* const* argv, CliOptions& options,
                              std::string& message);

}  // namespace burnet::cli
