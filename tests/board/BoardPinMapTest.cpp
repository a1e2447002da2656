// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware's pin map and dividers against the board's netlist, and the
// perfboard plan and parts list against the netlist they are made from:
// none of them can say something the others do not.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "firmware/core/BoardPinMap.h"

namespace burnet::board {
namespace {

namespace pinmap = firmware::pinmap;

std::string netlist() {
    std::ifstream in(std::string(BURNET_BOARD_DIR) + "/programmer-board.cir");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The "*@header 5V=v5 D2=d2 ..." line: the Nano's pin names and their nodes.
std::map<std::string, std::string> headerOf(const std::string& text) {
    std::map<std::string, std::string> header;
    std::smatch line;
    if (!std::regex_search(text, line, std::regex("\\*@header([^\\n]*)"))) {
        return header;
    }
    const std::string pairs = line[1];
    const std::regex pair("(\\w+)=(\\w+)");
    for (auto it = std::sregex_iterator(pairs.begin(), pairs.end(), pair);
         it != std::sregex_iterator(); ++it) {
        header[(*it)[1]] = (*it)[2];
    }
    return header;
}

// An element's value, from its line "REF node node value".
double ohmsOf(const std::string& text, const std::string& ref) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\\n" + ref + " \\S+ \\S+ ([0-9.]+)(k?)\\n"))) {
        return -1;
    }
    return std::stod(m[1]) * (m[2] == "k" ? 1000 : 1);
}

TEST(BoardPinMap, EveryFirmwarePinIsTheNetlistsHeaderPin) {
    const auto header = headerOf(netlist());
    ASSERT_FALSE(header.empty());
    for (const auto& pin : pinmap::kAllPins) {
        SCOPED_TRACE(pin.header);
        ASSERT_EQ(header.count(pin.header), 1u);
        EXPECT_EQ(header.at(pin.header), pin.node);
    }
}

TEST(BoardPinMap, TheFirmwaresDividersAreTheNetlists) {
    const std::string text = netlist();
    EXPECT_EQ(ohmsOf(text, "R26"), pinmap::kVppDividerTop);
    EXPECT_EQ(ohmsOf(text, "R27"), pinmap::kVppDividerBottom);
    EXPECT_EQ(ohmsOf(text, "R28"), pinmap::kVddDividerTop);
    EXPECT_EQ(ohmsOf(text, "R29"), pinmap::kVddDividerBottom);
    EXPECT_EQ(ohmsOf(text, "R42"), pinmap::kUsbDividerTop);
    EXPECT_EQ(ohmsOf(text, "R43"), pinmap::kUsbDividerBottom);
    // The divider nodes are the sense pins.
    EXPECT_NE(text.find("\nR26 vpp a0 "), std::string::npos);
    EXPECT_NE(text.find("\nR28 vdd a1 "), std::string::npos);
    EXPECT_NE(text.find("\nR42 v5 a2 "), std::string::npos);
}

TEST(BoardDocs, ThePerfboardPlanAndPartsListAreMadeFromTheNetlist) {
    const std::string command =
        "python3 '" + std::string(BURNET_BOARD_DIR) + "/make_board_docs.py' --check";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace burnet::board
