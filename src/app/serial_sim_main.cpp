// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-serial-sim: the emulated intelligent programmer on a pseudo-terminal.
// It prints the slave path and serves until interrupted:
//     burnet-serial-sim [--chip CHIP] [--file FILE] [--fast]
//     BURNET_COM3=/dev/pts/N burnet
// With --file the chip's memory is kept in FILE between runs. Without --fast
// answers come at the board's pace (its programming cycles, 60 ms to bring up
// the chip's supply and MCLR).

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/programmer/Programmer.h"
#include "chip/DeviceTable.h"
#include "chip/chipfile/LoadedChips.h"
#include "sim/SimPort.h"
#include "sim/serial/PtyProgrammer.h"
#include "sim/serial/SimSerialDevice.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

std::string usageLine() {
    return "usage: burnet-serial-sim [--chip " + burnet::sim::simChipList("|", "|") +
           "] [--file FILE] [--fast]\n";
}

int usage() {
    std::fprintf(stderr, "%s", usageLine().c_str());
    return 2;
}

int help() {
    std::printf(
        "burnet-serial-sim: the emulated serial programmer, with an emulated chip in its\n"
        "socket, on a pseudo-terminal. It prints the terminal's path and serves the serial\n"
        "link's frames until interrupted; point BURNET_COM3 at that path:\n"
        "  BURNET_COM3=/dev/pts/N burnet-cli --port com3 read chip.hex\n"
        "  BURNET_COM3=/dev/pts/N burnet   (then Options, Port, COM)\n"
        "%s\n"
        "Options:\n"
        "  --chip CHIP   the chip in the socket: %s (default 16F84)\n"
        "  --file FILE   keep the chip's memory in FILE between runs\n"
        "  --fast        answer at once, not at the board's pace\n"
        "  -h,--help     print this help and exit\n"
        "\n"
        "Exit status: 0 stopped, 1 the terminal or FILE cannot be used, 2 the command line is "
        "wrong.\n",
        usageLine().c_str(), burnet::sim::simChipList(" or ").c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace burnet::sim;
    std::string mapping = "sim";
    std::string chip;
    bool fast = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return help();
        }
        if (arg == "--chip" && i + 1 < argc) {
            chip = argv[++i];
        } else if (arg == "--file" && i + 1 < argc) {
            mapping += std::string(":") + argv[++i];
        } else if (arg == "--fast") {
            fast = true;
        } else {
            return usage();
        }
    }
    if (!chip.empty()) {
        mapping += "," + chip;
    }
    // A chip file that could not be read costs its own chips only.
    for (const std::string& line : burnet::chipFileFaultLines(burnet::loadedChips())) {
        std::fprintf(stderr, "burnet-serial-sim: %s\n", line.c_str());
    }
    SimMapping simSpec;
    std::string error;
    if (!parseSimMapping(mapping, simSpec, error)) {
        std::fprintf(stderr, "burnet-serial-sim: %s\n", error.c_str());
        return 2;
    }
    EmulatedChip emulated(simSpec.kind, simSpec.switches);
    emulated.setLineLogging(false);
    std::unique_ptr<ChipFile> file;
    if (!simSpec.file.empty()) {
        file = ChipFile::open(simSpec.file, emulated, error);
        if (!file) {
            std::fprintf(stderr, "burnet-serial-sim: %s\n", error.c_str());
            return 1;
        }
        // The host sees only the frames: each fault is told here as it happens.
        keepChipInFile(emulated, *file, [](const std::string& fault) {
            std::string line = fault;
            std::replace(line.begin(), line.end(), '\n', ' ');
            std::fprintf(stderr, "burnet-serial-sim: %s\n", line.c_str());
        });
    }

    // The firmware drives the chip through a printer-port programmer of its own.
    const std::unique_ptr<burnet::Programmer> link = burnet::openFirmwareProgrammer(emulated);
    PtyProgrammer programmer(link->state(), emulated);
    programmer.withProgrammer([fast](SerialProgrammer& p) { p.paced = !fast; });
    if (!programmer.start(error)) {
        std::fprintf(stderr, "burnet-serial-sim: %s\n", error.c_str());
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("%s\n", programmer.slavePath().c_str());
    std::fflush(stdout);
    while (!stopRequested) {
        ::poll(nullptr, 0, 200);
    }
    programmer.stop();
    // A chip whose last change could not be written ends the program with 1.
    return file && !file->lastSaveError().empty() ? 1 : 0;
}
