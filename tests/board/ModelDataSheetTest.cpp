// SPDX-License-Identifier: GPL-3.0-or-later
// The models of docs/board/models.lib against their data sheets: the
// transistors' switching test (IC 10 mA, IB1 = IB2 = 1 mA, storage time at
// most 200 ns for the 2N3904 and 225 ns for the 2N3906; the models sit at the
// slow end, so the board's dead time is proven against the slowest parts the
// data sheets allow), and the TL431's ringing with a load capacitance in
// the data sheet's unstable band, which AREF's capacitor stays out of.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace burnet::board {
namespace {

namespace fs = std::filesystem;

// Each transistor in the test circuit: 3 V through 280 R on the collector
// (10 mA), the base driven through 10 k from +10.7 V, then -9.3 V (1 mA in,
// 1 mA out); the PNP mirrored.
constexpr char kCircuit[] = R"(* storage time test
.include models.lib
Vcc vcc 0 3
Rc vcc c 280
Vin in 0 PWL(0 0 1n 10.7 2u 10.7 2.001u -9.3 4u -9.3)
Rb in b 10k
Q1 c b 0 Q2N3904
Vccp vccp 0 -3
Rcp vccp cp 280
Vinp inp 0 PWL(0 0 1n -10.7 2u -10.7 2.001u 9.3 4u 9.3)
Rbp inp bp 10k
Q2 cp bp 0 Q2N3906
.tran 1n 4u
.control
run
meas tran ts_npn trig v(in) val=0 fall=1 targ i(vcc) val=-9m rise=1
meas tran ts_pnp trig v(inp) val=0 rise=1 targ i(vccp) val=9m fall=1
.endc
.end
)";

double measured(const std::string& log, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(log, m, std::regex(name + "\\s*=\\s*([-0-9.e+]+)"))) {
        return -1;
    }
    return std::stod(m[1]);
}

TEST(BoardModels, TheTransistorsStorageTimesAreTheDataSheets) {
    char name[] = "/tmp/burnet-models-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string dir = name;
    fs::copy_file(std::string(BURNET_BOARD_DIR) + "/models.lib", dir + "/models.lib");
    std::ofstream(dir + "/storage.cir") << kCircuit;
    [[maybe_unused]] const int status =
        std::system(("cd '" + dir + "' && ngspice -b storage.cir > storage.log 2>&1").c_str());
    std::ifstream in(dir + "/storage.log");
    std::stringstream log;
    log << in.rdbuf();
    fs::remove_all(dir);
    const double npn = measured(log.str(), "ts_npn");
    const double pnp = measured(log.str(), "ts_pnp");
    std::printf("storage time: 2N3904 %.0f ns (200 ns at most), 2N3906 %.0f ns (225 ns)\n",
                npn * 1e9, pnp * 1e9);
    EXPECT_GT(npn, 0.8 * 200e-9);
    EXPECT_LE(npn, 200e-9);
    EXPECT_GT(pnp, 0.8 * 225e-9);
    EXPECT_LE(pnp, 225e-9);
}

// AREF's reference as the board wires it (1 k from the 5V pin), its load
// stepping by 0.5 mA; the capacitor on AREF as given.
std::string referenceCircuit(const std::string& capacitor) {
    return "* TL431 load step\n.include models.lib\nV5 v5 0 4.5\nR30 v5 aref 1k\n"
           "XU2 aref 0 aref TL431B\nC9 aref 0 " +
           capacitor +
           "\nIload aref 0 PWL(0 0 50u 0 50.01u 0.5m)\n.tran 5n 150u 0 20n\n"
           ".control\nrun\nwrdata aref.txt v(aref)\n.endc\n.end\n";
}

// How often AREF swings through its final value after the step (beyond
// 0.2 mV): a reference that rings crosses it again and again.
int crossingsAfterStep(const std::string& capacitor) {
    char name[] = "/tmp/burnet-models-XXXXXX";
    if (!::mkdtemp(name)) {
        return -1;
    }
    const std::string dir = name;
    fs::copy_file(std::string(BURNET_BOARD_DIR) + "/models.lib", dir + "/models.lib");
    std::ofstream(dir + "/ring.cir") << referenceCircuit(capacitor);
    [[maybe_unused]] const int status =
        std::system(("cd '" + dir + "' && ngspice -b ring.cir > ring.log 2>&1").c_str());
    std::vector<std::pair<double, double>> points;
    std::ifstream in(dir + "/aref.txt");
    for (double t, v; in >> t >> v;) {
        points.emplace_back(t, v);
    }
    fs::remove_all(dir);
    if (points.empty()) {
        return -1;
    }
    const double final = points.back().second;
    int crossings = 0;
    int side = 0;
    for (const auto& [t, v] : points) {
        if (t <= 50.01e-6 || std::fabs(v - final) < 0.2e-3) {
            continue;
        }
        const int now = v > final ? 1 : -1;
        crossings += side != 0 && now != side;
        side = now;
    }
    return crossings;
}

TEST(BoardModels, TheReferenceRingsWithACapacitorInTheUnstableBandAndNotWithC9) {
    struct Case {
        const char* capacitor;
        bool rings;
    };
    // 10 nF and 100 nF lie in the data sheet's unstable band; C9 as the
    // netlist has it must not.
    std::ifstream in(std::string(BURNET_BOARD_DIR) + "/programmer-board.cir");
    std::stringstream netlist;
    netlist << in.rdbuf();
    std::smatch c9;
    const std::string text = netlist.str();
    ASSERT_TRUE(std::regex_search(text, c9, std::regex("\\nC9 aref 0 (\\S+)\\n")));
    const std::string c9Value = c9[1];
    const Case cases[] = {{"10n", true}, {"100n", true}, {c9Value.c_str(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacitor);
        const int crossings = crossingsAfterStep(c.capacitor);
        std::printf("AREF with %s: %d crossings after the load step\n", c.capacitor, crossings);
        ASSERT_GE(crossings, 0);
        EXPECT_EQ(crossings >= 3, c.rings) << crossings;
        EXPECT_EQ(crossings <= 1, !c.rings) << crossings;
    }
}

}  // namespace
}  // namespace burnet::board
