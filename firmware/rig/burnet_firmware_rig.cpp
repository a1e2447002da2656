// SPDX-License-Identifier: GPL-3.0-or-later
// burnet-firmware-rig: the programmer board's firmware in a simulated
// ATmega328P, its pins on an emulated chip, its USART on a pseudo-terminal.
// It prints the pseudo-terminal's path and serves until interrupted:
//     burnet-firmware-rig [--chip CHIP] [--elf FILE|--blank]
//                         [--bootloader uno|nano|FILE.hex] [--timing] [--usb MV]
//     BURNET_COM3=/dev/pts/N burnet-cli --port com3 read image.hex
// With a bootloader (the Uno's optiboot, the old Nano's ATmegaBOOT) the
// board is reset by each opening of the port that raises DTR, as a board
// without a capacitor on RESET is; --blank leaves its application flash
// erased, for avrdude to flash.
// At the end it reports the chip's timing violations (exit status 1 when
// there were any) and, with --timing, the tightest line timing it saw.

#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "chip/DeviceTable.h"
#include "chip/families/EnhancedChips.h"
#include "firmware/rig/LineTiming.h"
#include "firmware/rig/PtyRig.h"
#include "firmware/rig/SimavrBoard.h"
#include "sim/SimPort.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: burnet-firmware-rig [--chip %s] [--elf FILE|--blank]\n"
                 "                           [--bootloader uno|nano|FILE.hex] [--timing] "
                 "[--usb MV]\n",
                 burnet::sim::simChipList("|", "|").c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace burnet;
    std::string mapping = "sim";
    std::string chipName;
    std::string elf = BURNET_FIRMWARE_ELF;
    bool timing = false;
    std::string bootloader;
    rig::BoardSupplies supplies;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--chip" && i + 1 < argc) {
            chipName = argv[++i];
            if (!findEnhancedChip(chipName)) {
                mapping += "," + chipName;
            }
        } else if (arg == "--elf" && i + 1 < argc) {
            elf = argv[++i];
        } else if (arg == "--blank") {
            elf.clear();
        } else if (arg == "--bootloader" && i + 1 < argc) {
            bootloader = argv[++i];
            if (bootloader == "uno") {
                bootloader = BURNET_OPTIBOOT_HEX;
            } else if (bootloader == "nano") {
                bootloader = BURNET_NANO_BOOTLOADER_HEX;
            }
        } else if (arg == "--timing") {
            timing = true;
        } else if (arg == "--usb" && i + 1 < argc) {
            // What the board measures on its USB supply, in mV.
            const long mv = std::strtol(argv[++i], nullptr, 10);
            if (mv <= 0 || mv > 6000) {
                return usage();
            }
            supplies.usbMv = static_cast<uint16_t>(mv);
        } else {
            return usage();
        }
    }
    sim::SimMapping simSpec;
    std::string error;
    if (!sim::parseSimMapping(mapping, simSpec, error)) {
        std::fprintf(stderr, "burnet-firmware-rig: %s\n", error.c_str());
        return 2;
    }
    // An enhanced mid-range chip has its own model; the others their kind's.
    const EnhancedChip* enhanced = findEnhancedChip(chipName);
    sim::EmulatedChip chip =
        enhanced ? sim::EmulatedChip(*enhanced) : sim::EmulatedChip(simSpec.kind);
    chip.setLineLogging(timing);
    rig::SimavrBoard board(chip);
    if (!board.load(elf, error)) {
        std::fprintf(stderr, "burnet-firmware-rig: %s\n", error.c_str());
        return 1;
    }
    if (!bootloader.empty() && !board.loadBootloader(bootloader, error)) {
        std::fprintf(stderr, "burnet-firmware-rig: %s\n", error.c_str());
        return 1;
    }
    if (elf.empty() && bootloader.empty()) {
        return usage();
    }
    board.setSupplies(supplies);
    rig::PtyRig served(board);
    if (!bootloader.empty()) {
        served.resetOnOpening();
    }
    if (!served.start(error)) {
        std::fprintf(stderr, "burnet-firmware-rig: %s\n", error.c_str());
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::printf("%s\n", served.slavePath().c_str());
    std::fflush(stdout);
    while (!stopRequested) {
        ::poll(nullptr, 0, 100);
    }
    served.stop();

    std::fprintf(stderr, "burnet-firmware-rig: %.3f s on the board, %zu timing violations\n",
                 board.nowNs() / 1e9, chip.violations().size());
    for (size_t i = 0; i < chip.violations().size() && i < 10; ++i) {
        std::fprintf(stderr, "  at %llu ns: %s\n",
                     static_cast<unsigned long long>(chip.violations()[i].ns),
                     chip.violations()[i].what.c_str());
    }
    if (timing) {
        std::fputs(rig::describe(rig::measureLineTiming(chip.lineLog())).c_str(), stderr);
    }
    return chip.violations().empty() ? 0 : 1;
}
