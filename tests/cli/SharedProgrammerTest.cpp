// SPDX-License-Identifier: GPL-3.0-or-later
// Two burnet-cli programs on one serial programmer (burnet-serial-sim on a
// pseudo-terminal): the port is a command's from its first chip operation to
// its last, pauses between the stages included, so the other is refused and
// no program reports success for a chip that does not hold its file.
//
// Each round takes seconds of real time (the stages' 2 s pauses); the rounds
// run here are few, BURNET_PROOF_ROUNDS=N asks for N rounds of more cases.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "MadeHex.h"
#include "ServedProgram.h"

namespace burnet::cli::test {
namespace {

int proofRounds(int fallback) {
    const char* asked = std::getenv("BURNET_PROOF_ROUNDS");
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : fallback;
}

// An erased 16F83 as a file: every program word and the configuration word
// 0x3FFF, every EEPROM cell 0xFF.
std::string erasedProgram() {
    std::string text;
    std::vector<uint8_t> words;
    for (int w = 0; w < 8; ++w) {
        words.insert(words.end(), {0xFF, 0x3F});
    }
    for (uint32_t w = 0; w < 512; w += 8) {
        text += hexRecord(2 * w, words);
    }
    text += hexRecord(0x400E, {0xFF, 0x3F});
    std::vector<uint8_t> cells;
    for (int c = 0; c < 8; ++c) {
        cells.insert(cells.end(), {0xFF, 0x00});
    }
    for (uint32_t c = 0; c < 64; c += 8) {
        text += hexRecord(0x4200 + 2 * c, cells);
    }
    return text + ":00000001FF\n";
}

TEST(SharedProgrammer, TwoProgramsNeverBothSucceedOnOneChip) {
    TempDir dir;
    writeBytes(dir.file("a.hex"), wholeProgram(0x0101, 0x3FF1));
    writeBytes(dir.file("b.hex"), wholeProgram(0x0202, 0x3FF6));
    writeBytes(dir.file("erased.hex"), erasedProgram());
    ServedProgram programmer(BURNET_SERIAL_SIM, dir.path(), {"--fast", "--chip", "16F83"});
    ASSERT_FALSE(programmer.slavePath().empty());
    const std::vector<std::string> port = {"--port", programmer.slavePath(), "--device", "16F83",
                                           "--quiet"};
    auto args = [&](std::vector<std::string> command) {
        command.insert(command.begin(), port.begin(), port.end());
        return command;
    };
    struct Second {
        std::vector<std::string> command;
        std::string holds;  // the file the chip holds when it succeeded
    };
    const Second seconds[] = {
        {{"--yes", "erase"}, "erased.hex"},
        {{"--yes", "write", "b.hex"}, "b.hex"},
    };
    // When the second starts, in ms after the first: in the pause after the
    // erase; asked for more rounds, also before the first's first operation
    // and in the pause after its code (some 9 s of words at the emulated
    // programmer's pace).
    const int rounds = proofRounds(1);
    const std::vector<int> delaysMs = std::getenv("BURNET_PROOF_ROUNDS")
                                          ? std::vector<int>{0, 1000, 12000}
                                          : std::vector<int>{1000};
    for (int round = 0; round < rounds; ++round) {
        for (const Second& second : seconds) {
            for (const int delay : delaysMs) {
                SCOPED_TRACE("round " + std::to_string(round) + ", " + second.command[1] +
                             " after " + std::to_string(delay) + " ms");
                const StartedProgram first =
                    startProgram(BURNET_CLI, args({"--yes", "write", "a.hex"}), dir.path());
                ::usleep(static_cast<useconds_t>(delay) * 1000);
                const StartedProgram other =
                    startProgram(BURNET_CLI, args(second.command), dir.path());
                const RunResult a = finishProgram(first);
                const RunResult b = finishProgram(other);
                const RunResult* refused = a.exit == 0 ? &b : &a;
                EXPECT_TRUE(a.exit == 0 || b.exit == 0) << a.err << b.err;
                EXPECT_NE(a.exit == 0, b.exit == 0) << "one chip, two successes:\n"
                                                    << a.err << b.err;
                EXPECT_NE(refused->err.find("is in use by another program"), std::string::npos)
                    << refused->err;
                const std::string holds = a.exit == 0 ? "a.hex" : second.holds;
                const RunResult verify = runCliProgram(args({"verify", holds}), dir.path());
                EXPECT_EQ(verify.exit, 0)
                    << "a success for a chip that does not hold " << holds << ":\n"
                    << verify.out << a.err << b.err;
            }
        }
    }
}

}  // namespace
}  // namespace burnet::cli::test
