// SPDX-License-Identifier: GPL-3.0-or-later
// The transistor models of docs/board/models.lib against their data sheets'
// switching test: IC 10 mA, IB1 = IB2 = 1 mA, storage time at most 200 ns
// (2N3904) and 225 ns (2N3906). The models sit at the slow end, so the
// board's dead time is proven against the slowest parts the data sheets allow.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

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

}  // namespace
}  // namespace burnet::board
