// SPDX-License-Identifier: GPL-3.0-or-later
// The board's netlist (docs/board) in ngspice, driven by the firmware's own
// pin sequence from simavr: the board is safe for the chip, and each of its
// protections is needed: taking one out fails the check it guards.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board/BoardSequence.h"
#include "board/CircuitChecks.h"
#include "board/CircuitRun.h"
#include "board/NotesFigures.h"

namespace burnet::board {
namespace {

namespace fs = std::filesystem;

const std::string kBoardDir = BURNET_BOARD_DIR;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of its own for one run, with the board's netlist as given
// (edited or not) and its models.
class CircuitRunDir {
public:
    explicit CircuitRunDir(const std::string& netlist) {
        char name[] = "/tmp/burnet-board-XXXXXX";
        dir_ = ::mkdtemp(name) ? name : "";
        std::ofstream(dir_ + "/programmer-board.cir") << netlist;
        fs::copy_file(kBoardDir + "/models.lib", dir_ + "/models.lib");
    }
    ~CircuitRunDir() {
        if (!::testing::Test::HasFailure()) {
            fs::remove_all(dir_);
        }
    }
    const std::string& path() const { return dir_; }
    std::string netlist() const { return dir_ + "/programmer-board.cir"; }

private:
    std::string dir_;
};

std::string boardNetlist() {
    return readFile(kBoardDir + "/programmer-board.cir");
}

// The netlist with one element line replaced (or removed, with "").
std::string replaced(const std::string& netlist, const std::string& line, const std::string& with) {
    const size_t at = netlist.find("\n" + line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    if (at == std::string::npos) {
        return netlist;
    }
    return netlist.substr(0, at + 1) + (with.empty() ? "" : with + "\n") +
           netlist.substr(at + line.size() + 2);
}

CircuitMargins run(const PinSequence& seq, const std::string& netlist) {
    CircuitRunDir dir(netlist);
    Waveforms w;
    std::string error;
    EXPECT_TRUE(runCircuit(seq, dir.netlist(), dir.path(), w, error)) << error;
    return measureMargins(w);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) {
        all += l + "\n";
    }
    return all;
}

// The figures the notes give for the firmware's sequence.
std::string sequenceBlock(const CircuitMargins& m) {
    char text[1500];
    std::snprintf(text, sizeof text,
                  "| check | measured | limit |\n"
                  "|---|---|---|\n"
                  "| MCLR, highest | %.2f V | 13.5 V |\n"
                  "| MCLR while programming | %.2f-%.2f V | 12.5-13.5 V |\n"
                  "| RB6/RB7 while MCLR rises | %.2f V | VIL %.2f V (0.2 VDD) |\n"
                  "| VDD while programming, lowest | %.2f V | 4.5 V |\n"
                  "| highest pin over VDD | %.2f V (%s) | 0.3 V |\n"
                  "| charge through both MCLR stages at once | %.2f nC | 0.5 nC |\n"
                  "| high side lets go after the firmware turns it off | %.1f us | the firmware's "
                  "20 us dead time |\n"
                  "| VPP switch, highest | %.1f mA | 26 mA |\n"
                  "| USB, highest | %.0f mA | 500 mA |\n"
                  "| set-up, hold (%d bits) | %.1f us, %.1f us | 0.1 us each |\n",
                  m.mclrMax, m.mclrProgMin, m.mclrProgMax, m.linesAtMclrRise, m.vilAtMclrRise,
                  m.vddProgMin, m.aboveVddMax, m.aboveVddPin, m.overlapChargeMax * 1e9,
                  m.highSideLetGoMax * 1e6, m.vppSwitchMax * 1e3, m.usbMax * 1e3, m.bitsChecked,
                  m.setupMin * 1e6, m.holdMin * 1e6);
    return text;
}

TEST(BoardCircuit, TheFirmwaresSequenceIsSafeForTheChip) {
    const PinSequence seq = recordFirmwareSequence();
    ASSERT_GT(seq.states.size(), 100u);
    const CircuitMargins m = run(seq, boardNetlist());
    std::printf("%s", describe(m).c_str());
    EXPECT_EQ(joined(failures(m)), "");
    EXPECT_TRUE(m.mclrRose);
    // Load Data's 6 bits, the word's 16, Read Data's 6.
    EXPECT_EQ(m.bitsChecked, 28);
    // The firmware's dead time covers the high side's letting go.
    EXPECT_LT(m.highSideLetGoMax, 20e-6 / 2);
    EXPECT_EQ(notesBlockDiffers("firmware sequence", sequenceBlock(m)), "");
}

std::string figure(const char* format, double value) {
    char text[200];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TEST(BoardCircuit, WithoutItsClampMclrPasses13_5V) {
    const PinSequence seq = recordFirmwareSequence();
    const CircuitMargins m = run(seq, replaced(boardNetlist(), "XU1 vpp 0 vref TL431B", ""));
    std::printf("%s", describe(m).c_str());
    EXPECT_NE(joined(failures(m)).find("MCLR reaches"), std::string::npos) << describe(m);
    EXPECT_EQ(notesBlockDiffers("without the clamp",
                                figure("MCLR reaches %.1f V (13.5 V).\n", m.mclrMax)),
              "");
}

TEST(BoardCircuit, WithoutTheFirmwaresDeadTimeBothMclrStagesConductAtOnce) {
    const PinSequence seq = withoutDeadTime(recordFirmwareSequence());
    const CircuitMargins m = run(seq, boardNetlist());
    std::printf("%s", describe(m).c_str());
    EXPECT_NE(joined(failures(m)).find("shoot-through"), std::string::npos) << describe(m);
    EXPECT_EQ(notesBlockDiffers("without the dead time",
                                figure("%.1f nC through both stages at once (0.5 nC).\n",
                                       m.overlapChargeMax * 1e9)),
              "");
}

// A firmware caught with both stages on until its watchdog resets the
// ATmega: R13 keeps the current through the two small transistors at what
// the 13 V switch is rated for; without it they take many times as much.
TEST(BoardCircuit, AHungFirmwareWithBothStagesOnIsHeldByTheSeriesResistor) {
    const PinSequence seq = hungWithBothStagesOn(recordFirmwareSequence(), 5);
    struct Case {
        const char* what;
        std::string netlist;
        bool withinRating;
    };
    const Case cases[] = {
        {"with R13", boardNetlist(), true},
        {"R13 taken out", replaced(boardNetlist(), "R13 q4c mclr {rs_mclr}", "R13 q4c mclr 1m"),
         false},
    };
    std::string block;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CircuitMargins m = run(seq, c.netlist);
        block += figure(c.withinRating ? "%.1f mA through the VPP switch with R13"
                                       : ", %.1f mA without it (26 mA).\n",
                        m.vppSwitchMax * 1e3);
        std::printf("%s: %s", c.what, describe(m).c_str());
        EXPECT_EQ(m.vppSwitchMax <= Limits::kVppSwitchA, c.withinRating) << describe(m);
        const bool flagged =
            joined(failures(m)).find("through the 13 V switch") != std::string::npos;
        EXPECT_EQ(flagged, !c.withinRating);
    }
    EXPECT_EQ(notesBlockDiffers("without the series resistor", block), "");
}

}  // namespace
}  // namespace burnet::board
