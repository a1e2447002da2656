// SPDX-License-Identifier: GPL-3.0-or-later
#include "hwtest/PackageWiring.h"

#include <cstdio>

namespace burnet {

namespace {

// One package: its programming pins (from the packages' diagrams in
// Microchip's programming documents, DS41191 figures 1-1 and 1-2, DS41204
// figures 1-1, 1-2 and 1-4) and its top view.
struct Package {
    unsigned pins;
    unsigned mclr, vdd, vss, data, clock;
    const char* mclrName;
    const char* dataName;
    const char* clockName;
    const char* picture;
};

constexpr Package kPackages[] = {
    {8, 4, 1, 8, 7, 6, "GP3/MCLR/VPP", "GP0/ICSPDAT", "GP1/ICSPCLK",
     "                +---u---+\n"
     "           VDD  | 1   8 |  VSS\n"
     "           GP5  | 2   7 |  GP0/ICSPDAT\n"
     "           GP4  | 3   6 |  GP1/ICSPCLK\n"
     "  GP3/MCLR/VPP  | 4   5 |  GP2\n"
     "                +-------+\n"},
    {14, 4, 1, 14, 13, 12, "RA3/MCLR/VPP", "RA0/ICSPDAT", "RA1/ICSPCLK",
     "                +---u---+\n"
     "           VDD  | 1  14 |  VSS\n"
     "           RA5  | 2  13 |  RA0/ICSPDAT\n"
     "           RA4  | 3  12 |  RA1/ICSPCLK\n"
     "  RA3/MCLR/VPP  | 4  11 |  RA2\n"
     "           RC5  | 5  10 |  RC0\n"
     "           RC4  | 6   9 |  RC1\n"
     "           RC3  | 7   8 |  RC2\n"
     "                +-------+\n"},
    {20, 4, 1, 20, 19, 18, "RA3/MCLR/VPP", "RA0/ICSPDAT", "RA1/ICSPCLK",
     "                +---u---+\n"
     "           VDD  | 1  20 |  VSS\n"
     "           RA5  | 2  19 |  RA0/ICSPDAT\n"
     "           RA4  | 3  18 |  RA1/ICSPCLK\n"
     "  RA3/MCLR/VPP  | 4  17 |  RA2\n"
     "           RC5  | 5  16 |  RC0\n"
     "           RC4  | 6  15 |  RC1\n"
     "           RC3  | 7  14 |  RC2\n"
     "           RC6  | 8  13 |  RB4\n"
     "           RC7  | 9  12 |  RB5\n"
     "           RB7  | 10 11 |  RB6\n"
     "                +-------+\n"},
};

}  // namespace

std::string packageWiringText(const std::string& chipName, unsigned pins) {
    for (const Package& p : kPackages) {
        if (p.pins != pins) {
            continue;
        }
        char lines[512];
        std::snprintf(lines, sizeof lines,
                      "  socket pin  4  MCLR  ------- pin %-2u  %s\n"
                      "  socket pin 14  VDD   ------- pin %-2u  VDD\n"
                      "  socket pin  5  VSS   ------- pin %-2u  VSS\n"
                      "  socket pin 13  data  ------- pin %-2u  %s\n"
                      "  socket pin 12  clock ------- pin %-2u  %s\n",
                      p.mclr, p.mclrName, p.vdd, p.vss, p.data, p.dataName, p.clock, p.clockName);
        return "The " + chipName + " is " + (pins == 8 ? "an " : "a ") + std::to_string(pins) +
               "-pin chip: it does not fit the adapter's 18-pin socket. Leave the socket "
               "empty and wire the chip to its pins, with 100 nF from VDD to VSS at the "
               "chip and nothing else on these pins:\n\n" +
               lines + "\n  The " + chipName + ", top view:\n\n" + p.picture +
               "\nThe questions that follow find the adapter's MCLR patterns and data input, "
               "as for a chip in the socket.\n\n";
    }
    return {};
}

}  // namespace burnet
